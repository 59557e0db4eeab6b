/*
 * Checks the drive map on invented paths and environment arrays; none of the directories has to
 * exist, since the map works on the text alone.
 */
#include "host/posix/drive_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wochlauf::posix {
namespace {

TEST(DriveMap, ShowsAPathUnderTheDriveWithTheLongestRoot) {
  DriveMap drives;
  drives.map('C', "/");
  // The small letter and the trailing slash are deliberate input: map has to store this as D with
  // /srv/data for the cases below to hold.
  drives.map('d', "/srv/data/");
  drives.map('E', "/srv/data/in");
  const struct {
    const char* path;
    std::optional<std::string> shown;
  } cases[] = {
      {"/", "C:\\"},
      {"/home/ann", "C:\\home\\ann"},
      {"/srv/data", "D:\\"},
      {"/srv/data/x/y", "D:\\x\\y"},
      {"/srv/database", "C:\\srv\\database"},  // a prefix only counts up to a slash
      {"/srv/data/in", "E:\\"},
      {"/srv/data/in/deep", "E:\\deep"},
  };
  for (const auto& c : cases) EXPECT_EQ(drives.toDriveForm(c.path), c.shown) << c.path;

  DriveMap remapped;
  remapped.map('C', "/home/ann");
  // A map filled by hand has no default C:, so a path outside its one drive has no drive form.
  EXPECT_EQ(remapped.toDriveForm("/home/ann/plan"), "C:\\plan");
  EXPECT_EQ(remapped.toDriveForm("/tmp"), std::nullopt);
}

TEST(DriveMap, TakesAbsoluteDirectoriesFromTheEnvironment) {
  // The last four entries are passed over: a relative directory, no letter, a second letter where
  // "=" belongs, and an empty directory. The entry for d shows that either case names the drive.
  std::string entries[] = {"PATH=/bin", "WOCHLAUF_DRIVE_d=/srv/data/", "WOCHLAUF_DRIVE_E=relative",
                           "WOCHLAUF_DRIVE_=x", "WOCHLAUF_DRIVE_FF=/x", "WOCHLAUF_DRIVE_G="};
  std::vector<char*> env;
  for (auto& e : entries) env.push_back(e.data());
  env.push_back(nullptr);
  const DriveMap drives = DriveMap::fromEnvironment(env.data());
  EXPECT_EQ(drives.root('C'), "/");
  EXPECT_EQ(drives.root('D'), "/srv/data");
  EXPECT_EQ(drives.root('d'), "/srv/data");
  EXPECT_EQ(drives.root('E'), std::nullopt);
  EXPECT_EQ(drives.root('F'), std::nullopt);
  EXPECT_EQ(drives.root('G'), std::nullopt);

  std::string remap[] = {"WOCHLAUF_DRIVE_C=/home/ann"};
  char* remapEnv[] = {remap[0].data(), nullptr};
  EXPECT_EQ(DriveMap::fromEnvironment(remapEnv).root('C'), "/home/ann");
}

TEST(NormalisePosixPath, FoldsDotsAndSlashesByTheTextAlone) {
  EXPECT_EQ(normalisePosixPath("/"), "/");
  EXPECT_EQ(normalisePosixPath("//a///b/"), "/a/b");
  EXPECT_EQ(normalisePosixPath("/a/./b/../c"), "/a/c");
  // ".." at the root finds nothing left to drop.
  EXPECT_EQ(normalisePosixPath("/../.."), "/");
}

}  // namespace
}  // namespace wochlauf::posix
