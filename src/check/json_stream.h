// A JSON document written piece by piece, in the layout of a whole document
// dumped with an indent of two: a report can go out while it is worked out,
// without holding the document in memory.
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wochlauf::check {

class JsonStream {
 public:
  // `depth` is how many objects and arrays enclose what this stream writes
  // in the whole document: a part written aside, to be put in by raw().
  // `decode` turns the bytes of every string value into UTF-8 (schedule
  // and log texts are in the code page the interpreter reads); it keeps
  // printable ASCII as it is.
  using Decode = std::string (*)(std::string_view bytes);
  explicit JsonStream(std::ostream& out, int depth = 0, Decode decode = nullptr)
      : out_(out), depth_(depth), decode_(decode) {}

  // Starts an object or array: the value of the last key, or the next element.
  void openObject() { open('{', '}'); }
  void openArray() { open('[', ']'); }
  void close();
  // The next member of the innermost object; its value follows.
  void key(std::string_view name);
  // A whole value, its strings through `decode`. Without one, bytes that
  // are not UTF-8 are replaced.
  void value(const nlohmann::json& v);
  // An object of plain members, its keys in the order of their names (as a
  // whole value would have them): what value() would write, made without a
  // document, for lists as long as a log.
  using Scalar = std::variant<std::nullptr_t, bool, long, std::string_view>;
  using Member = std::pair<std::string_view, Scalar>;
  void flatObject(std::span<const Member> members);
  // A value written by a JsonStream of this one's depth, taken as it is.
  void raw(std::string_view written);
  // How many objects and arrays are open.
  std::size_t openLevels() const { return levels_.size(); }

 private:
  struct Level {
    char closing;
    bool empty;
  };
  void open(char opening, char closing);
  void startValue();
  void startValue(std::string& into);
  std::string indent(std::size_t levels) const;
  void decodeStrings(nlohmann::json& v) const;
  void appendString(std::string& out, std::string_view text, bool decode) const;

  std::ostream& out_;
  int depth_;
  Decode decode_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
  std::string scratch_;  // of flatObject, kept for its storage
};

}  // namespace wochlauf::check
