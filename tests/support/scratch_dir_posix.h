// Fixtures for the POSIX host's tests. A scratch directory: made fresh under the
// system's temporary directory, the test's working directory while it lives,
// and removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace wochlauf::posix::testing {

// A path as one word of a command line: in double quotes when it has a
// blank (the system's temporary directory may have one). The run log writes
// directories the same way.
inline std::string quotedWhenBlank(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

// Keeps an environment variable for the test and puts it back afterwards.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ScratchDir {
 public:
  explicit ScratchDir(bool enter = true) {
    // The tool refuses a schedule its group or others may write: whatever
    // umask the tests were started with, the files made here are the user's
    // alone unless a test says otherwise.
    ::umask(022);
    std::string pattern = (std::filesystem::temp_directory_path() / "wochlauf-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // The interpreter layer works with the path as getcwd reports it.
    path_ = std::filesystem::canonical(pattern).string();
    previous_ = std::filesystem::current_path();
    if (enter) std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // The path as the interpreter layer shows it with C: as the root.
  std::string driveForm(const std::string& name = "") const {
    std::string text = "C:" + path_;
    if (!name.empty()) text += "/" + name;
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  }

  void mkdir(const std::string& name) const { std::filesystem::create_directories(*this / name); }

  void write(const std::string& name, const std::string& bytes, bool executable = false) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
    if (executable) ::chmod((*this / name).c_str(), 0755);
  }

  std::string read(const std::string& name) const { return readFile(*this / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

}  // namespace wochlauf::posix::testing
