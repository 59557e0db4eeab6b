/*
 * Judges whether accounts other than the expected owners could alter a file, from its owner and
 * its access list. trustOf fetches both in one security descriptor, checks the owner first and
 * then the list, and records the first gap along with the account names for the message. The names
 * are copied into strings before the descriptor is released, because the owner and the list are
 * pointers into it.
 */
#include "host/win32/file_trust.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "host/win32/text.h"

namespace wochlauf::win32 {
namespace {

// What lets an account change the file, or put another in its place.
constexpr DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC |
                           WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The account as the system names it ("VORDEFINIERT\Benutzer"), or its SID.
std::string accountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameLength = 256;
  DWORD domainLength = 256;
  SID_NAME_USE use{};
  // On success both lengths exclude the terminating null, so they can be used directly to build
  // the strings. When the lookup fails, for instance for a deleted account, the SID is shown in
  // its "S-1-..." form.
  if (LookupAccountSidW(nullptr, sid, name, &nameLength, domain, &domainLength, &use) != 0) {
    const std::wstring account(name, nameLength);
    return toOem(domainLength > 0 ? std::wstring(domain, domainLength) + L"\\" + account
                                  : account);
  }
  wchar_t* text = nullptr;
  if (ConvertSidToStringSidW(sid, &text) == 0) return "?";
  const std::string shown = toOem(text);
  LocalFree(text);
  return shown;
}

// The SID of the user the process runs as, in `buffer`.
PSID processUser(std::vector<unsigned char>& buffer) {
  // The SID returned points into buffer, so the caller must keep the vector alive and unresized
  // for as long as it uses the SID.
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return nullptr;
  DWORD length = 0;
  // Meant to fail: it only reports how many bytes the second call needs.
  GetTokenInformation(token, TokenUser, nullptr, 0, &length);
  buffer.resize(length);
  const bool known =
      length > 0 && GetTokenInformation(token, TokenUser, buffer.data(), length, &length) != 0;
  CloseHandle(token);
  return known ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

bool trustedOwner(PSID owner, PSID user) {
  // If the process's user could not be determined, only the Administrators group and SYSTEM still
  // count as proper owners.
  return owner != nullptr && ((user != nullptr && EqualSid(owner, user) != 0) ||
                              IsWellKnownSid(owner, WinBuiltinAdministratorsSid) != 0 ||
                              IsWellKnownSid(owner, WinLocalSystemSid) != 0);
}

bool anybody(PSID sid) {
  return IsWellKnownSid(sid, WinWorldSid) != 0 || IsWellKnownSid(sid, WinBuiltinUsersSid) != 0;
}

}  // namespace

std::optional<std::string> othersWhoMayChange(PACL acl) {
  ACL_SIZE_INFORMATION size{};
  if (GetAclInformation(acl, &size, sizeof size, AclSizeInformation) == 0) return std::nullopt;
  for (DWORD index = 0; index < size.AceCount; ++index) {
    void* entry = nullptr;
    if (GetAce(acl, index, &entry) == 0) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Only allow entries are looked at; a deny entry is not set off against them.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
      continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    // The SID is stored inside the entry, beginning at SidStart, so nothing is copied and it lives
    // as long as the list.
    PSID sid = &allowed->SidStart;
    // One shared bit is enough: read access plus DELETE already counts, although no data could be
    // written.
    if ((allowed->Mask & kChanges) != 0 && anybody(sid)) return accountName(sid);
  }
  return std::nullopt;
}

FileTrust trustOf(const std::string& name) {
  PSID owner = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Nothing there, or nothing that can be looked at: the run's own steps say
  // what is wrong with the name.
  if (GetNamedSecurityInfoW(fromOem(name).c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                            nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  std::vector<unsigned char> buffer;
  PSID user = processUser(buffer);
  FileTrust trust;
  trust.where = name;
  trust.windows = true;
  trust.owner = owner != nullptr ? accountName(owner) : "?";
  trust.user = user != nullptr ? accountName(user) : "?";
  // The order decides which gap is reported when there are several. A null list is handled apart
  // from an empty one: null grants everything to everyone, while a list with no entries grants
  // nothing.
  if (!trustedOwner(owner, user)) {
    trust.gap = TrustGap::FileOwner;
  } else if (acl == nullptr) {
    trust.gap = TrustGap::FileAccessEntry;
    trust.rights = "Jeder";  // no list at all: every account may do everything
  } else if (const auto writer = othersWhoMayChange(acl)) {
    trust.gap = TrustGap::FileAccessEntry;
    trust.rights = *writer;
  }
  LocalFree(descriptor);
  return trust;
}

}  // namespace wochlauf::win32
