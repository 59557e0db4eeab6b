/*
 * Tests the file check in two ways: on a real file in the temporary directory, whose access list
 * is changed through the system, and on access lists built in memory. The first way runs through
 * trustOf from name to gap. The second calls othersWhoMayChange directly, so single entries can be
 * tried without depending on what the file system stores.
 */
#include "host/win32/file_trust.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>

#include <fstream>
#include <string>

namespace wochlauf::win32 {
namespace {

// A schedule of the test's own in the temporary directory.
class Win32TrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[MAX_PATH];
    GetTempPathA(MAX_PATH, buffer);
    // The process id keeps test runs that go on at the same time from using each other's file.
    name_ = std::string(buffer) + "wochlauf_trust_" + std::to_string(GetCurrentProcessId()) +
            ".PRG";
    // The unnamed stream closes at the end of the statement, so no handle is open when the test
    // begins.
    std::ofstream(name_, std::ios::binary) << "Mo 1 x\r\n";
  }
  void TearDown() override { DeleteFileA(name_.c_str()); }

  // Adds an entry that lets the well-known account write the file.
  bool letWrite(WELL_KNOWN_SID_TYPE account) {
    // Points into descriptor, so only the descriptor is freed, and not before the merged list has
    // been built from it.
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(name_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &old, nullptr, &descriptor) != ERROR_SUCCESS)
      return false;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    CreateWellKnownSid(account, nullptr, sid, &size);
    EXPLICIT_ACCESSA entry{};
    entry.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
    entry.grfAccessMode = GRANT_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    // With TRUSTEE_IS_SID this field carries a pointer to the SID despite its string type.
    entry.Trustee.ptstrName = reinterpret_cast<LPSTR>(sid);
    PACL changed = nullptr;
    const bool done =
        SetEntriesInAclA(1, &entry, old, &changed) == ERROR_SUCCESS &&
        SetNamedSecurityInfoA(name_.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, changed, nullptr) == ERROR_SUCCESS;
    // The merged list is a separate allocation made by SetEntriesInAclA and needs its own release.
    LocalFree(changed);
    LocalFree(descriptor);
    return done;
  }

  std::string name_;
};

TEST_F(Win32TrustTest, TheUsersOwnFileIsTrusted) {
  EXPECT_TRUE(trustOf(name_).trusted());
  // Reading the security of a missing name fails, and trustOf then returns a default FileTrust
  // without a gap.
  EXPECT_TRUE(trustOf(name_ + ".fehlt").trusted()) << "nothing there, nothing to read";
}

// Wine keeps a file's access list only as far as a POSIX mode can say it:
// an Everyone entry, yes; a Users entry, no. That one is judged on a list
// of its own.
TEST_F(Win32TrustTest, AnEntryThatLetsEveryoneWriteIsAGap) {
  ASSERT_TRUE(letWrite(WinWorldSid));
  const FileTrust trust = trustOf(name_);
  EXPECT_EQ(trust.gap, TrustGap::FileAccessEntry);
  EXPECT_FALSE(trust.rights.empty()) << "the account that may write is named";
  EXPECT_FALSE(trust.owner.empty());
  EXPECT_TRUE(trust.windows);
}

// The negative rows each miss on one condition: the rights, the inherit-only flag or the account.
// The GENERIC_ALL row for the children is held back by its flag alone.
TEST(Win32AccessList, OnlyEntriesThatLetEveryoneOrUsersChangeTheFileCount) {
  const struct {
    const char* name;
    WELL_KNOWN_SID_TYPE account;
    DWORD rights;
    BYTE flags;
    bool counts;
  } cases[] = {
      {"Everyone may write", WinWorldSid, FILE_GENERIC_WRITE, 0, true},
      {"Users may change", WinBuiltinUsersSid, FILE_GENERIC_READ | DELETE, 0, true},
      {"Users may change the rights", WinBuiltinUsersSid, WRITE_DAC, 0, true},
      {"Users may append", WinBuiltinUsersSid, FILE_APPEND_DATA, 0, true},
      {"Everyone may read", WinWorldSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, 0, false},
      {"for the children only", WinWorldSid, GENERIC_ALL,
       OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, false},
      {"Authenticated Users may write", WinAuthenticatedUserSid, FILE_GENERIC_WRITE, 0, false},
      {"SYSTEM may write", WinLocalSystemSid, GENERIC_ALL, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE sid[SECURITY_MAX_SID_SIZE];
    // Read as the room available and overwritten with the size used, so it is set anew for each
    // row.
    DWORD size = sizeof sid;
    ASSERT_TRUE(CreateWellKnownSid(c.account, nullptr, sid, &size));
    // An ACL must be aligned to a DWORD. 256 bytes are ample: 8 for the list header, 8 for the
    // entry's header and mask, and at most 68 for the SID make 84.
    alignas(DWORD) BYTE list[256];
    auto* acl = reinterpret_cast<PACL>(list);
    ASSERT_TRUE(InitializeAcl(acl, sizeof list, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, c.flags, c.rights, sid));
    // Only the presence of a name is compared, since its spelling depends on the system's
    // language.
    EXPECT_EQ(othersWhoMayChange(acl).has_value(), c.counts);
  }
}

}  // namespace
}  // namespace wochlauf::win32
