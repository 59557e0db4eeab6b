// The checker's texts on their way out: its own words (code page 437) as the
// console shows them, schedule bytes as the interpreter gets them (check/text.h
// sets them off).
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "host/host_services.h"

namespace wochlauf::check {

// For the console: the own words through the host's conversion, the
// schedule bytes as they are, the marks dropped.
std::string forConsole(std::string_view marked, HostConsole& console);
// For JSON: UTF-8 throughout, the schedule bytes read as the platform's
// interpreter reads them.
std::string forJson(std::string_view marked);
// The text as a reader sees it on a console of code page 437.
std::string withoutMarks(std::string_view marked);

// A stream that hands everything written to it to `out` through
// forConsole, piece by piece as it comes.
class ConsoleStream : public std::ostream {
 public:
  ConsoleStream(std::ostream& target, HostConsole& console);

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(std::ostream& target, HostConsole& console) : out_(target), console_(console) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

   private:
    std::ostream& out_;
    HostConsole& console_;
    bool inSchedule_ = false;  // between the marks, across pieces
    std::string converted_;    // the piece as it goes out
  };
  Buffer buffer_;
};

}  // namespace wochlauf::check
