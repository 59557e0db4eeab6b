#include "host/posix/file_trust.h"

#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;

// The account another user's files would belong to.
constexpr uid_t kOther = 65534;

std::string nameOf(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

// The schedule is plan/WOCHLAUF.PRG of a scratch directory (0700, the
// test's own); each case changes the file or the directory "plan".
TEST(TrustOf, TheFileAndItsDirectoryMustBeTheUsersOrRoots) {
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    std::function<void(const ScratchDir&)> prepare;
    TrustGap gap;
    const char* where;  // below the scratch directory, "" for the name itself
    std::string rights;
    bool needsRoot;
  } cases[] = {
      {"the user's own file", nullptr, TrustGap::None, "", "", false},
      {"nothing there", [](const ScratchDir& d) { unlink((d / "plan/WOCHLAUF.PRG").c_str()); },
       TrustGap::None, "", "", false},
      {"a file its group may write",
       [](const ScratchDir& d) { chmod((d / "plan/WOCHLAUF.PRG").c_str(), 0664); },
       TrustGap::FileWritable, "", "-rw-rw-r--", false},
      {"a file anybody may write",
       [](const ScratchDir& d) { chmod((d / "plan/WOCHLAUF.PRG").c_str(), 0606); },
       TrustGap::FileWritable, "", "-rw----rw-", false},
      {"a directory anybody may write",
       [](const ScratchDir& d) { chmod((d / "plan").c_str(), 0777); },
       TrustGap::DirectoryWritable, "plan", "drwxrwxrwx", false},
      {"a directory its group may write",
       [](const ScratchDir& d) { chmod((d / "plan").c_str(), 0770); },
       TrustGap::DirectoryWritable, "plan", "drwxrwx---", false},
      // As /tmp: nobody may replace a name that is not theirs.
      {"a sticky directory anybody may write",
       [](const ScratchDir& d) { chmod((d / "plan").c_str(), 01777); }, TrustGap::None, "", "",
       false},
      // The link's own directory is the user's; its target's is open.
      {"a link to a file in an open directory",
       [](const ScratchDir& d) {
         d.mkdir("offen");
         d.write("offen/plan", "Mo 1 x\r\n");
         chmod((d / "offen").c_str(), 0777);
         unlink((d / "plan/WOCHLAUF.PRG").c_str());
         symlink((d / "offen/plan").c_str(), (d / "plan/WOCHLAUF.PRG").c_str());
       },
       TrustGap::DirectoryWritable, "offen", "drwxrwxrwx", false},
      {"a file of another user",
       [](const ScratchDir& d) { chown((d / "plan/WOCHLAUF.PRG").c_str(), kOther, kOther); },
       TrustGap::FileOwner, "", "-rw-r--r--", true},
      {"a directory of another user",
       [](const ScratchDir& d) { chown((d / "plan").c_str(), kOther, kOther); },
       TrustGap::DirectoryOwner, "plan", "drwxr-xr-x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) continue;  // only root can give a file away
    ScratchDir dir(/*enter=*/false);
    dir.mkdir("plan");
    chmod((dir / "plan").c_str(), 0755);
    dir.write("plan/WOCHLAUF.PRG", "Mo 1 x\r\n");
    chmod((dir / "plan/WOCHLAUF.PRG").c_str(), 0644);
    if (c.prepare) c.prepare(dir);
    const std::string name = dir / "plan/WOCHLAUF.PRG";
    const FileTrust trust = trustOf(name);
    EXPECT_EQ(trust.gap, c.gap);
    if (c.gap == TrustGap::None) continue;
    EXPECT_EQ(trust.where, *c.where == '\0' ? name : dir / c.where);
    EXPECT_EQ(trust.rights, c.rights);
    EXPECT_EQ(trust.owner, nameOf(c.needsRoot ? kOther : geteuid()));
    EXPECT_EQ(trust.user, nameOf(geteuid()));
    EXPECT_FALSE(trust.windows);
  }
}

// A plain name is looked for in the current directory, as the run names its
// schedule; the directory is named by its whole path.
TEST(TrustOf, APlainNameIsJudgedInTheCurrentDirectory) {
  ScratchDir dir;  // entered
  dir.write("WOCHLAUF.PRG", "Mo 1 x\r\n");
  chmod((dir / "WOCHLAUF.PRG").c_str(), 0644);
  EXPECT_TRUE(trustOf("WOCHLAUF.PRG").trusted());
  chmod(dir.path().c_str(), 0757);
  const FileTrust trust = trustOf("WOCHLAUF.PRG");
  EXPECT_EQ(trust.gap, TrustGap::DirectoryWritable);
  EXPECT_EQ(trust.where, dir.path());
  chmod(dir.path().c_str(), 0700);
}

}  // namespace
}  // namespace wochlauf::posix
