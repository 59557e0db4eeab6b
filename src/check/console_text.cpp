#include "check/console_text.h"

#include "check/text.h"
#include "host/code_page.h"
#include "host/platform_host.h"

namespace wochlauf::check {
namespace {

// Calls `own` and `schedule` for the parts of `marked` in order; `inSchedule`
// says where the text starts and is left where it ends.
template <typename Own, typename Schedule>
void splitMarked(std::string_view marked, bool& inSchedule, Own own, Schedule schedule) {
  while (!marked.empty()) {
    const std::size_t mark = marked.find(inSchedule ? kScheduleEnd : kScheduleBegin);
    const std::string_view part = marked.substr(0, mark);
    if (!part.empty()) {
      if (inSchedule)
        schedule(part);
      else
        own(part);
    }
    if (mark == std::string_view::npos) return;
    inSchedule = !inSchedule;
    marked.remove_prefix(mark + 1);
  }
}

}  // namespace

std::string forConsole(std::string_view marked, HostConsole& console) {
  std::string out;
  bool inSchedule = false;
  splitMarked(
      marked, inSchedule, [&](std::string_view own) { console.appendOwnText(out, own); },
      [&](std::string_view bytes) { out += bytes; });
  return out;
}

std::string forJson(std::string_view marked) {
  std::string out;
  bool inSchedule = false;
  splitMarked(
      marked, inSchedule, [&](std::string_view own) { out += cp437ToUtf8(own); },
      [&](std::string_view bytes) { out += platformScheduleUtf8(bytes); });
  return out;
}

std::string withoutMarks(std::string_view marked) {
  std::string out;
  bool inSchedule = false;
  auto keep = [&](std::string_view part) { out += part; };
  splitMarked(marked, inSchedule, keep, keep);
  return out;
}

ConsoleStream::ConsoleStream(std::ostream& target, HostConsole& console)
    : std::ostream(nullptr), buffer_(target, console) {
  rdbuf(&buffer_);
}

ConsoleStream::Buffer::int_type ConsoleStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

// A piece goes out whole, in one write, as soon as it comes: a row of the
// week table is one write, not one for each of its parts.
std::streamsize ConsoleStream::Buffer::xsputn(const char* bytes, std::streamsize count) {
  converted_.clear();  // keeps its room
  splitMarked(
      std::string_view(bytes, static_cast<std::size_t>(count)), inSchedule_,
      [&](std::string_view own) { console_.appendOwnText(converted_, own); },
      [&](std::string_view schedule) { converted_ += schedule; });
  out_.write(converted_.data(), static_cast<std::streamsize>(converted_.size()));
  return count;
}

}  // namespace wochlauf::check
