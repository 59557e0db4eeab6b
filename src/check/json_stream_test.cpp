/*
 * Holds JSON written piece by piece against the text that one dump of the same document gives,
 * byte for byte. A recursive writer opens the containers of a fixture down to a chosen level and
 * hands the rest over whole, so that one document runs through every mix of the two ways. Further
 * tests put in a part written by a second stream, and set two streams side by side that take the
 * same object as plain members and as a whole value.
 */
#include "check/json_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/platform_host.h"

namespace wochlauf::check {
namespace {

using nlohmann::json;

// The settings must stay those of JsonStream::value(). The replace handler is needed because kDoc
// holds bytes that are not UTF-8, on which a strict dump throws.
std::string whole(const json& doc) {
  return doc.dump(2, ' ', false, json::error_handler_t::replace);
}

// Writes `v` with objects and arrays opened piece by piece down to `levels`
// below the top, and as whole values beneath.
void writeInPieces(JsonStream& out, const json& v, int levels) {
  // A scalar goes out whole at any level. With -1 the top value itself does, with 0 only the top
  // container is opened.
  if (levels < 0 || !v.is_structured()) {
    out.value(v);
    return;
  }
  if (v.is_object()) {
    out.openObject();
    // Members come sorted by name, the order in which dump() writes them too.
    for (const auto& [name, member] : v.items()) {
      out.key(name);
      writeInPieces(out, member, levels - 1);
    }
  } else {
    out.openArray();
    for (const json& element : v) writeInPieces(out, element, levels - 1);
  }
  out.close();
}

// The empty array and object are here because close() must put no line break into them.
const json kDoc = {
    {"befunde", json::array({{{"text", "a\nb \"c\""}, {"zeile", 1}}, {{"zeile", 2}}})},
    {"leer", json::array()},
    {"nichts", json::object()},
    {"tage", {{"Mo", {{"schritte", json::array({{{"kommandos", {"C:", "cd \\x"}}}})},
                      {"stopp", nullptr},
                      {"wartezeit", 2.5}}}}},
    {"zahl", -3},
    {"text", std::string("\x81\x94 umlaut")},
};

// At 5 even the innermost array, "kommandos", is opened: it lies five containers below the top.
TEST(JsonStream, PiecesMakeTheWholeDocumentAtEveryDepth) {
  for (int levels = -1; levels <= 5; ++levels) {
    std::ostringstream out;
    JsonStream stream(out);
    writeInPieces(stream, kDoc, levels);
    EXPECT_EQ(out.str(), whole(kDoc)) << "opened down to " << levels;
  }
}

// A part written aside at its depth in the whole document goes in unchanged.
TEST(JsonStream, APartWrittenAsideFitsAtItsDepth) {
  const json& steps = kDoc["tage"]["Mo"]["schritte"];
  for (int levels = -1; levels <= 2; ++levels) {
    std::ostringstream aside;
    // Three objects enclose the array: the top one, "tage" and "Mo".
    JsonStream part(aside, 3);
    writeInPieces(part, steps, levels);

    std::ostringstream out;
    JsonStream stream(out);
    stream.openObject();
    stream.key("tage");
    stream.openObject();
    stream.key("Mo");
    stream.openObject();
    stream.key("schritte");
    stream.raw(aside.str());
    // A member after the raw part shows that comma and indent carry on behind it.
    stream.key("stopp");
    stream.value(nullptr);
    stream.close();
    stream.close();
    stream.close();
    EXPECT_EQ(out.str(), whole({{"tage", {{"Mo", {{"schritte", steps}, {"stopp", nullptr}}}}}}))
        << "opened down to " << levels;
  }
}

// An object of plain members comes out as the same object given whole,
// strings that need escaping or decoding too, as an element and as a member.
TEST(JsonStream, AFlatObjectIsWrittenAsTheWholeValueWouldBe) {
  using Scalar = JsonStream::Scalar;
  // Members hold only views, so these strings must outlive them.
  const std::string quoted = "a \"b\" c\\d", control = "tab\tnl\n\x01", high = "B\x81ro";
  const JsonStream::Member members[] = {
      {"a", Scalar(std::string_view(quoted))}, {"b", Scalar(false)},
      {"c", Scalar(-42L)},                     {"d", Scalar(nullptr)},
      {"e", Scalar(std::string_view(control))}, {"f", Scalar(true)},
      {"g", Scalar(std::string_view(high))},    {"h", Scalar(std::string_view(""))},
      {"z", Scalar(1234567890L)}};
  const json object = {{"a", quoted}, {"b", false},   {"c", -42}, {"d", nullptr},   {"e", control},
                       {"f", true},   {"g", high},    {"h", ""},  {"z", 1234567890}};
  const struct {
    std::span<const JsonStream::Member> members;
    json whole;
  } cases[] = {{members, object}, {{}, json::object()}};
  for (const JsonStream::Decode decode : {JsonStream::Decode{nullptr}, &platformScheduleUtf8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.members.size() << " members, decoded "
                                        << (decode != nullptr));
      std::ostringstream flat, whole;
      // With depth 1 and two open levels, an element of "runs" is indented by 2 * (1 + 2) = 6
      // blanks and its members by 8.
      JsonStream flatStream(flat, 1, decode), wholeStream(whole, 1, decode);
      for (JsonStream* stream : {&flatStream, &wholeStream}) {
        stream->openObject();
        stream->key("runs");
        stream->openArray();
      }
      // Twice, as only the second element follows a comma.
      for (int i = 0; i < 2; ++i) {
        flatStream.flatObject(c.members);
        wholeStream.value(c.whole);
      }
      flatStream.close();
      wholeStream.close();
      flatStream.key("one");
      wholeStream.key("one");
      flatStream.flatObject(c.members);
      wholeStream.value(c.whole);
      flatStream.close();
      wholeStream.close();
      EXPECT_EQ(flat.str(), whole.str());
    }
  }
}

}  // namespace
}  // namespace wochlauf::check
