// The files of a directory that holds none, for a test that hands a file view
// on but never expects it to be read.
#pragma once

#include <string>

#include "host/host_services.h"

namespace wochlauf::testing {

class NoFiles final : public FileView {
 public:
  FileStatus fileStatus(const std::string&) override { return {}; }
  FileId openForReading(const std::string& name) override {
    throw HostFailure("Datei " + name + " kann nicht gelesen werden: nicht vorhanden");
  }
  std::size_t readBytes(FileId, char*, std::size_t) override { return 0; }
  void closeFile(FileId) override {}
  FileTrust trustworthy(const std::string&) override { return {}; }
};

}  // namespace wochlauf::testing
