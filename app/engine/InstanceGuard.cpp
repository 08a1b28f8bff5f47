#include "engine/InstanceGuard.h"

#include <windows.h>
// windows.h first
#include <aclapi.h>

#include "system/LogSink.h"
#include "system/ModuleExport.h"

namespace {

using CreateBoundaryFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
using AddSidFn = BOOL(WINAPI*)(HANDLE*, PSID);
using CreateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
using OpenNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);

// Looked up, not imported: a Windows or Wine without them still starts.
struct NamespaceApi {
  NamespaceApi() {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    createBoundary = rook::GetExport<CreateBoundaryFn>(kernel, "CreateBoundaryDescriptorW");
    addSid = rook::GetExport<AddSidFn>(kernel, "AddSIDToBoundaryDescriptor");
    createNamespace = rook::GetExport<CreateNamespaceFn>(kernel, "CreatePrivateNamespaceW");
    openNamespace = rook::GetExport<OpenNamespaceFn>(kernel, "OpenPrivateNamespaceW");
  }
  bool Ok() const {
    return createBoundary != nullptr && addSid != nullptr && createNamespace != nullptr && openNamespace != nullptr;
  }
  CreateBoundaryFn createBoundary = nullptr;
  AddSidFn addSid = nullptr;
  CreateNamespaceFn createNamespace = nullptr;
  OpenNamespaceFn openNamespace = nullptr;
};

struct Sid {
  explicit Sid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof bytes;
    ok = ::CreateWellKnownSid(type, nullptr, bytes, &size) != FALSE;
  }
  PSID Get() { return bytes; }
  BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
  bool ok = false;
};

enum class Guard { kHeld, kOtherInstance, kUnavailable };

// The mutex in the private namespace bounded by Administrators. Its handles stay open until the process
// ends, so the namespace lives as long as an instance does.
Guard HoldNamespaceMutex(const std::wstring& name, const std::wstring& mutex) {
  const NamespaceApi api;
  Sid admins(WinBuiltinAdministratorsSid);
  Sid system(WinLocalSystemSid);
  if (!api.Ok() || !admins.ok || !system.ok) return Guard::kUnavailable;
  HANDLE boundary = api.createBoundary(name.c_str(), 0);
  if (boundary == nullptr || !api.addSid(&boundary, admins.Get())) return Guard::kUnavailable;
  // Only administrators and SYSTEM may open it; the boundary keeps out a namespace of the same name made by
  // anyone whose token does not carry Administrators.
  BYTE buffer[256];
  PACL acl = reinterpret_cast<PACL>(buffer);
  SECURITY_DESCRIPTOR sd = {};
  if (!::InitializeAcl(acl, sizeof buffer, ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, admins.Get()) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, system.Get()) ||
      !::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE)) {
    return Guard::kUnavailable;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &sd, FALSE};
  HANDLE space = api.createNamespace(&attributes, boundary, name.c_str());
  if (space == nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) space = api.openNamespace(boundary, name.c_str());
  if (space == nullptr) {
    rook::Log(L"Instance guard: the private namespace cannot be made or opened (system error " +
              std::to_wstring(::GetLastError()) + L")");
    return Guard::kUnavailable;
  }
  const std::wstring full = name + L"\\" + mutex;
  const HANDLE held = ::CreateMutexW(nullptr, TRUE, full.c_str());
  const DWORD error = ::GetLastError();
  if (held == nullptr) {
    rook::Log(L"Instance guard: the mutex of the private namespace cannot be made (system error " +
              std::to_wstring(error) + L")");
    return Guard::kUnavailable;
  }
  return error == ERROR_ALREADY_EXISTS ? Guard::kOtherInstance : Guard::kHeld;
}

// Whether the mutex was made by an elevated program: owned by Administrators or SYSTEM.
bool MadeElevated(HANDLE mutex) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetSecurityInfo(mutex, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
      ERROR_SUCCESS) {
    return false;
  }
  Sid admins(WinBuiltinAdministratorsSid);
  Sid system(WinLocalSystemSid);
  const bool elevated = owner != nullptr && ((admins.ok && ::EqualSid(owner, admins.Get())) ||
                                             (system.ok && ::EqualSid(owner, system.Get())));
  ::LocalFree(sd);
  return elevated;
}

// Creates the named mutex and keeps it; false when it stands for another instance. strict: the named
// mutexes decide alone, so one that exists or is denied to us counts.
bool HoldNamedMutex(const std::string& name, bool strict) {
  const HANDLE mutex = ::CreateMutexA(nullptr, TRUE, name.c_str());
  const DWORD error = ::GetLastError();
  if (strict) {
    if (mutex == nullptr) return error != ERROR_ACCESS_DENIED;
    return error != ERROR_ALREADY_EXISTS;
  }
  if (mutex == nullptr) {
    rook::Log("Instance guard: " + name + " is held by someone who denies us access; passed over");
    return true;
  }
  if (error != ERROR_ALREADY_EXISTS) return true;
  if (MadeElevated(mutex)) return false;
  rook::Log("Instance guard: " + name + " was made by a program that is not elevated; passed over");
  return true;
}

}  // namespace

bool PrivateNamespacesAvailable() { return NamespaceApi().Ok(); }

bool HoldInstanceGuards(const InstanceGuardNames& names) {
  const Guard guard = HoldNamespaceMutex(names.privateNamespace, names.privateMutex);
  if (guard == Guard::kOtherInstance) return false;
  const bool strict = guard == Guard::kUnavailable;
  // Both named ones are taken either way, so that whoever looks for them finds this instance.
  const bool session = HoldNamedMutex(names.sessionMutex, strict);
  const bool global = HoldNamedMutex(names.globalMutex, strict);
  return session && global;
}
