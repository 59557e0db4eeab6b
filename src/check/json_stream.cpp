#include "check/json_stream.h"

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

void JsonStream::raw(std::string_view written) {
  startValue();
  out_ << written;
}

}  // namespace wochlauf::check
