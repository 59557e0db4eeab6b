// Turns the bytes a terminal sends for key presses into the keys the tool
// expects of a PC keyboard: a character, or "\0" followed by the scan code for
// a key without one. Terminals send cursor and function keys as escape
// sequences; the tool must see each as one key, and never its bytes as
// letters (ESC [ A must not answer a prompt with "a").
#pragma once

#include <string>
#include <vector>

namespace wochlauf::posix {

// PC scan codes of the keys that terminals send as escape sequences.
namespace scan {
inline constexpr unsigned char kUp = 0x48, kDown = 0x50, kLeft = 0x4B,
                               kRight = 0x4D, kHome = 0x47, kEnd = 0x4F,
                               kPageUp = 0x49, kPageDown = 0x51, kInsert = 0x52,
                               kDelete = 0x53, kF1 = 0x3B, kF10 = 0x44,
                               kF11 = 0x85, kF12 = 0x86, kShiftTab = 0x0F,
                               kCtrl2 = 0x03;
}  // namespace scan

// "\0" followed by the scan code.
std::string extendedKey(unsigned char scanCode);

// A byte-at-a-time state machine. Sequences follow the ECMA-48 shapes:
//   CSI  = ESC [ params(0x30-0x3F)* intermediates(0x20-0x2F)* final(0x40-0x7E)
//   SS3  = ESC O params* final
//   ESC intermediates* final  (two-byte escapes)
// Alt with a key arrives as ESC and the key's byte; it is delivered as the
// PC delivers it, "\0" and the key's Alt scan code.
// Modifier parameters (ESC [ 1 ; 5 A for Ctrl+Up) are recognised and dropped:
// the key is delivered with its plain scan code. A sequence that names no key
// the tool knows is swallowed whole.
class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  // Feeds one byte; every key it completes is appended to `keys`.
  void feed(unsigned char byte, std::vector<std::string>& keys);
  // No further byte came within the pause a terminal leaves between two key
  // presses: a lone ESC is the Escape key, an unfinished UTF-8 character is
  // delivered as it is, an unfinished sequence is dropped.
  void timeout(std::vector<std::string>& keys);
  // True in the middle of a sequence or a character, when the next byte
  // decides what the bytes so far mean.
  bool pending() const { return state_ != State::Ground; }

 private:
  enum class State { Ground, Escape, EscapeIntermediate, Csi, CsiBracket, Ss3, Utf8 };

  // One member per state: what the next byte means there.
  void ground(unsigned char byte, std::vector<std::string>& keys);
  void utf8Continuation(unsigned char byte, std::vector<std::string>& keys);
  void escape(unsigned char byte, std::vector<std::string>& keys);
  void escapeIntermediate(unsigned char byte, std::vector<std::string>& keys);
  void sequence(unsigned char byte, std::vector<std::string>& keys);  // CSI and SS3
  void csiBracket(unsigned char byte, std::vector<std::string>& keys);
  void startSequence(State state);
  void finishCsi(unsigned char finalByte, std::vector<std::string>& keys);
  void finishSs3(unsigned char finalByte, std::vector<std::string>& keys);
  void altKeyOfIntermediate(std::vector<std::string>& keys) const;

  bool utf8_;
  State state_ = State::Ground;
  std::string params_;          // parameter bytes of the current CSI / SS3
  bool unusable_ = false;       // intermediates or private markers seen
  std::string character_;       // UTF-8 bytes gathered so far
  std::size_t missing_ = 0;     // continuation bytes still expected
  unsigned char intermediate_ = 0;  // the first byte after ESC in 0x20-0x2F
  int intermediates_ = 0;           // how many of them came
};

}  // namespace wochlauf::posix
