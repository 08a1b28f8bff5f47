#pragma once
// One move-only owner for every kind of OS handle.

#include <windows.h>

#include <utility>

namespace rook {

template <class Traits>
class UniqueHandle {
public:
  using Handle = typename Traits::Handle;

  explicit UniqueHandle(Handle h = Traits::Null()) : m_h(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : m_h(o.Take()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) Reset(o.Take());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  Handle Get() const { return m_h; }
  [[nodiscard]] Handle Take() { return std::exchange(m_h, Traits::Null()); }

  // Closes the old handle; keeps GetLastError so a failed call can still be reported after cleanup.
  void Reset(Handle h = Traits::Null()) {
    if (Traits::IsValid(m_h)) {
      const DWORD err = ::GetLastError();
      Traits::Close(m_h);
      ::SetLastError(err);
    }
    m_h = h;
  }
  explicit operator bool() const { return Traits::IsValid(m_h); }
  // For a call that hands out the handle through an out-parameter (RegOpenKeyEx, OpenProcessToken):
  // closes the handle held, then lends the empty slot to be filled.
  [[nodiscard]] Handle* Receive() {
    Reset();
    return &m_h;
  }

private:
  Handle m_h;
};

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Null() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::FindClose(h); }
};

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::RegCloseKey(h); }
};

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::FreeLibrary(h); }
};

template <class T>
struct GdiObjectTraits {
  using Handle = T;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::DeleteObject(h); }
};

// A device context made by CreateCompatibleDC or CreateDC (not one from GetDC, which is released instead).
struct DCTraits {
  using Handle = HDC;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::DeleteDC(h); }
};

struct ScHandleTraits {
  using Handle = SC_HANDLE;
  static Handle Null() { return nullptr; }
  static bool IsValid(Handle h) { return h != nullptr; }
  static void Close(Handle h) { ::CloseServiceHandle(h); }
};

using ScopedHandle = UniqueHandle<KernelHandleTraits>;
using ScopedFindHandle = UniqueHandle<FindHandleTraits>;
using ScopedRegKey = UniqueHandle<RegKeyTraits>;
using ScopedModule = UniqueHandle<ModuleTraits>;
using ScopedBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using ScopedFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using ScopedBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using ScopedRgn = UniqueHandle<GdiObjectTraits<HRGN>>;
using ScopedDC = UniqueHandle<DCTraits>;
using ScopedScHandle = UniqueHandle<ScHandleTraits>;

// Selects a GDI object into a device context for one scope and puts the old one back.
class SelectObjectScope {
public:
  SelectObjectScope(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(::SelectObject(dc, obj)) {}
  ~SelectObjectScope() {
    if (m_old != nullptr && m_old != HGDI_ERROR) ::SelectObject(m_dc, m_old);
  }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

private:
  HDC m_dc;
  HGDIOBJ m_old;
};

}  // namespace rook
