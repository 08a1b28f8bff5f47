// One instance at a time: the named mutexes, and the private namespace that nobody but an elevated program
// can take first. Each test uses names of its own, so that nothing of the real program's is touched.
#include "engine/InstanceGuard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

InstanceGuardNames Names(const std::string& test) {
  const std::string base = "OrvoGuardTest-" + test + "-" + std::to_string(::GetCurrentProcessId());
  const std::wstring wide(base.begin(), base.end());
  return {base, "Global\\" + base, L"OrvoGuardTest " + wide, L"guard"};
}

// A mutex of the name that grants nobody anything: whoever made it denies everyone else, administrators too.
HANDLE MakeDenyingMutex(const std::string& name) {
  SECURITY_DESCRIPTOR sd = {};
  BYTE buffer[64];
  PACL acl = reinterpret_cast<PACL>(buffer);
  if (!::InitializeAcl(acl, sizeof buffer, ACL_REVISION) ||
      !::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE)) {
    return nullptr;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &sd, FALSE};
  return ::CreateMutexA(&attributes, FALSE, name.c_str());
}

// The first holder keeps the guards; a second (here in the same process, as another instance would be)
// is told another instance runs, whichever guard tells it.
TEST(InstanceGuard, ASecondHolderIsRefused) {
  const InstanceGuardNames names = Names("second");
  ASSERT_TRUE(HoldInstanceGuards(names));
  EXPECT_FALSE(HoldInstanceGuards(names));
  InstanceGuardNames session = Names("second-session");
  session.sessionMutex = names.sessionMutex;
  session.privateNamespace = names.privateNamespace;
  EXPECT_FALSE(HoldInstanceGuards(session)) << "the same session's name, or the same private namespace";
}

// Without private namespaces (Wine) the named mutexes decide alone: one that exists, or that denies us
// access, stands for another instance, as it always did.
TEST(InstanceGuard, WithoutPrivateNamespacesANamedMutexDecides) {
  if (PrivateNamespacesAvailable())
    GTEST_SKIP() << "this Windows has private namespaces: the named mutexes do not decide";
  for (const bool global : {false, true}) {
    const InstanceGuardNames names = Names(global ? "named-global" : "named-session");
    const HANDLE squat = MakeDenyingMutex(global ? names.globalMutex : names.sessionMutex);
    ASSERT_NE(nullptr, squat);
    EXPECT_FALSE(HoldInstanceGuards(names)) << global;
    ::CloseHandle(squat);
  }
}

// With private namespaces, anyone may have made the named mutexes first (even denying administrators
// access): the start is not refused for it, since a name denied to us is passed over and the namespace's
// mutex decides.
TEST(InstanceGuard, ANamedMutexThatDeniesUsIsPassedOver) {
  if (!PrivateNamespacesAvailable()) {
    GTEST_SKIP() << "this system has no private namespaces (Wine lacks AddSIDToBoundaryDescriptor and "
                    "CreatePrivateNamespaceW): the squatted name still ends the start there";
  }
  for (const bool global : {false, true}) {
    const InstanceGuardNames names = Names(global ? "squat-global" : "squat-session");
    const HANDLE squat = MakeDenyingMutex(global ? names.globalMutex : names.sessionMutex);
    ASSERT_NE(nullptr, squat);
    EXPECT_TRUE(HoldInstanceGuards(names)) << global;
    ::CloseHandle(squat);
  }
}

}  // namespace
