/*
 * Copies between persistent objects by double dispatch and ties component lifetimes to owners.
 * Owner and owned point at each other, and construction and destruction keep both sides in step.
 * Owned components must come from new, because the owner deletes them.
 */
#include "vcl/Classes.h"

#include <algorithm>

#include "system/Assert.h"

namespace vcl {

void TPersistent::Assign(TPersistent* source) {
  // AssignError does not return, so a null source is not dereferenced below.
  if (source == nullptr) AssignError();
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent*) { AssignError(); }

void TPersistent::AssignError() { rook::AssertFailed("Assign between unrelated classes", __FILE__, __LINE__); }

TComponent::TComponent(TComponent* owner) : m_owner(owner) {
  if (m_owner != nullptr) m_owner->m_components.push_back(this);
}

TComponent::~TComponent() {
  // Newest first, and each one is unlinked before it is deleted so its own destructor finds no owner.
  while (!m_components.empty()) {
    TComponent* last = m_components.back();
    m_components.pop_back();
    last->m_owner = nullptr;
    delete last;
  }
  // Without this, the owner would later delete the same component again.
  if (m_owner != nullptr) m_owner->Remove(this);
}

TComponent* TComponent::Components(int i) const {
  if (i < 0 || i >= ComponentCount()) return nullptr;
  return m_components[static_cast<size_t>(i)];
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(m_components.begin(), m_components.end(), component);
  if (it != m_components.end()) m_components.erase(it);
}

}  // namespace vcl
