#include "check/json_stream.h"

#include <charconv>

namespace wochlauf::check {

std::string JsonStream::indent(std::size_t levels) const {
  return std::string(2 * (static_cast<std::size_t>(depth_) + levels), ' ');
}

// A member's value follows its key on the same line; an element starts a
// line of its own, after a comma from the second on.
void JsonStream::startValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  out_ << (levels_.back().empty ? "\n" : ",\n") << indent(levels_.size());
  levels_.back().empty = false;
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

void JsonStream::flatObject(std::span<const Member> members) {
  startValue();
  if (members.empty()) {
    out_ << "{}";
    return;
  }
  const std::string inner = indent(levels_.size() + 1);
  std::string text = "{";
  for (const auto& [name, scalar] : members) {
    text += text.size() == 1 ? "\n" : ",\n";
    text += inner;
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
  text += indent(levels_.size());
  text += '}';
  out_ << text;
}

void JsonStream::raw(std::string_view written) {
  startValue();
  out_ << written;
}

}  // namespace wochlauf::check
