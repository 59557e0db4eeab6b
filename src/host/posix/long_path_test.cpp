#include "host/posix/long_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_dir_posix.h"

namespace wochlauf::posix {
namespace {

using testing::ScratchDir;

// A directory below `base` whose absolute name is longer than PATH_MAX.
std::string deepDirectory(const std::string& base) {
  const std::string step(200, 'd');
  std::string path = base;
  ::chdir(base.c_str());
  while (path.size() <= PATH_MAX) {
    ::mkdir(step.c_str(), 0755);
    ::chdir(step.c_str());
    path += "/" + step;
  }
  return path;
}

std::string here() {
  // getcwd gives a long name when the system takes it; compare by identity.
  struct stat info{};
  ::stat(".", &info);
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

TEST(LongPath, ADirectoryBeyondThePathLimitIsEnteredAndItsFilesOpened) {
  ScratchDir dir;
  const std::string deep = deepDirectory(dir.path());
  const std::string deepId = here();
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  ASSERT_NE(::chdir(deep.c_str()), 0) << "the system takes the long name after all";
  EXPECT_EQ(errno, ENAMETOOLONG);

  EXPECT_EQ(enterDirectory(deep), 0);
  EXPECT_EQ(here(), deepId);
  const int fd = openLongPath(deep + "/wochlauf.dum", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(::access("wochlauf.dum", F_OK), 0);

  // A step that fails leaves the current directory where it was.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const std::string top = here();
  EXPECT_EQ(enterDirectory(deep + "/fehlt"), ENOENT);
  EXPECT_EQ(enterDirectory(deep + "/wochlauf.dum"), ENOTDIR);
  EXPECT_EQ(here(), top);
  EXPECT_EQ(openLongPath(deep + "/fehlt/x", O_RDONLY, 0), -1);
  EXPECT_EQ(errno, ENOENT);

  // rm walks the tree step by step, as the scratch directory's own removal
  // does not.
  EXPECT_EQ(std::system(("rm -rf '" + dir.path() + "/" + std::string(200, 'd') + "'").c_str()), 0);
}

}  // namespace
}  // namespace wochlauf::posix
