#include "check/json_stream.h"

#include <charconv>

namespace wochlauf::check {

std::string JsonStream::indent(std::size_t levels) const {
  return std::string(2 * (static_cast<std::size_t>(depth_) + levels), ' ');
}

// A member's value follows its key on the same line; an element starts a
// line of its own, after a comma from the second on.
void JsonStream::startValue(std::string& into) {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  into += levels_.back().empty ? "\n" : ",\n";
  into.append(2 * (static_cast<std::size_t>(depth_) + levels_.size()), ' ');
  levels_.back().empty = false;
}

void JsonStream::startValue() {
  std::string text;
  startValue(text);
  out_ << text;
}

void JsonStream::open(char opening, char closing) {
  startValue();
  out_ << opening;
  levels_.push_back({closing, true});
}

void JsonStream::close() {
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty) out_ << '\n' << indent(levels_.size());
  out_ << level.closing;
}

void JsonStream::key(std::string_view name) {
  startValue();
  out_ << nlohmann::json(name).dump() << ": ";
  afterKey_ = true;
}

void JsonStream::decodeStrings(nlohmann::json& v) const {
  if (v.is_string()) {
    v = decode_(v.get_ref<const std::string&>());
  } else if (v.is_structured()) {
    for (nlohmann::json& element : v) decodeStrings(element);
  }
}

void JsonStream::value(const nlohmann::json& given) {
  startValue();
  nlohmann::json v = given;
  if (decode_ != nullptr) decodeStrings(v);
  const std::string text = v.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  // Line ends within a dumped value are its own; those in strings are escaped.
  const std::string inner = indent(levels_.size());
  const std::string_view rest(text);
  std::size_t from = 0;
  for (std::size_t end; (end = rest.find('\n', from)) != std::string_view::npos; from = end + 1)
    out_ << rest.substr(from, end + 1 - from) << inner;
  out_ << rest.substr(from);
}

namespace {

// Printable ASCII but the two that JSON escapes: written as it is, and the
// same after decoding.
bool plainText(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  return true;
}

}  // namespace

// Names are not decoded, as in a whole value.
void JsonStream::appendString(std::string& out, std::string_view text, bool decode) const {
  if (plainText(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  const std::string decoded = decode && decode_ != nullptr ? decode_(text) : std::string(text);
  out += nlohmann::json(decoded).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Made whole and written at once, as there may be one for every run of a log.
void JsonStream::flatObject(std::span<const Member> members) {
  std::string& text = scratch_;
  text.clear();
  startValue(text);
  if (members.empty()) {
    out_ << text << "{}";
    return;
  }
  const std::size_t innerIndent = 2 * (static_cast<std::size_t>(depth_) + levels_.size() + 1);
  text += '{';
  for (const auto& [name, scalar] : members) {
    text += &name == &members.front().first ? "\n" : ",\n";
    text.append(innerIndent, ' ');
    appendString(text, name, false);
    text += ": ";
    if (const auto* string = std::get_if<std::string_view>(&scalar)) {
      appendString(text, *string, true);
    } else if (const auto* number = std::get_if<long>(&scalar)) {
      char digits[24];
      text.append(digits, std::to_chars(digits, digits + sizeof digits, *number).ptr);
    } else if (const auto* flag = std::get_if<bool>(&scalar)) {
      text += *flag ? "true" : "false";
    } else {
      text += "null";
    }
  }
  text += '\n';
  text.append(innerIndent - 2, ' ');
  text += '}';
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void JsonStream::raw(std::string_view written) {
  startValue();
  out_ << written;
}

}  // namespace wochlauf::check
