#pragma once
// One owned reference to a COM interface, released at the end of its scope.

#include <unknwn.h>

#include <utility>

namespace rook {

template <class T>
class ComPtr {
public:
  ComPtr() = default;
  ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      m_p = std::exchange(other.m_p, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { Reset(); }

  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

  // Releases the reference held.
  void Reset() {
    if (m_p != nullptr) std::exchange(m_p, nullptr)->Release();
  }
  // For the creating call's out-parameter (CoCreateInstance, QueryInterface): releases what is held first.
  [[nodiscard]] void** Receive() {
    Reset();
    return reinterpret_cast<void**>(&m_p);
  }

private:
  T* m_p = nullptr;
};

}  // namespace rook
