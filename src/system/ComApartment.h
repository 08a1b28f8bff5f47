#pragma once
// COM initialised on the calling thread for the life of a scope, and uninitialised at its end when this
// scope was the one that initialised it.

#include <objbase.h>

namespace rook {

class ComApartment {
public:
  ComApartment() : m_hr(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    // S_FALSE (already initialised here) is balanced too; a refused mode change is not.
    if (SUCCEEDED(m_hr)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // Whether COM may be used on this thread within the scope.
  bool Ready() const { return SUCCEEDED(m_hr) || m_hr == RPC_E_CHANGED_MODE; }

private:
  HRESULT m_hr;
};

}  // namespace rook
