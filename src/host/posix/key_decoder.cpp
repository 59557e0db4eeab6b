#include "host/posix/key_decoder.h"

#include <optional>
#include <string_view>

#include "host/ascii.h"

namespace wochlauf::posix {

namespace {

constexpr unsigned char kEsc = 0x1B;
// Longer parameter strings come from no key; they are still read to their
// final byte, but not kept.
constexpr std::size_t kMaxParams = 16;

bool isParameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The number before the first ';' of "11;5" (parameters already known to be
// digits and semicolons); nothing when there is no first number.
std::optional<int> firstNumber(const std::string& params) {
  int value = 0;
  bool digits = false;
  for (char c : params) {
    if (c == ';') break;
    digits = true;
    value = value * 10 + (c - '0');
    if (value > 1000) return std::nullopt;
  }
  if (!digits) return std::nullopt;
  return value;
}

// Keys carry only numbers; a private marker ("?", "<", ">", "=") or a colon
// belongs to a report or a mode setting.
bool plainParams(const std::string& params) {
  for (char c : params) {
    if (c != ';' && !isAsciiDigit(c)) return false;
  }
  return true;
}

// Final bytes shared by CSI and SS3: cursor keys, Home/End, F1-F4.
std::optional<unsigned char> cursorOrFunction(unsigned char finalByte) {
  switch (finalByte) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return static_cast<unsigned char>(scan::kF1 + 1);
    case 'R': return static_cast<unsigned char>(scan::kF1 + 2);
    case 'S': return static_cast<unsigned char>(scan::kF1 + 3);
    default: return std::nullopt;
  }
}

// ESC [ n ~ as sent by VT220-style terminals.
std::optional<unsigned char> tildeKey(int n) {
  switch (n) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: break;
  }
  if (n >= 11 && n <= 15) return static_cast<unsigned char>(scan::kF1 + (n - 11));
  if (n >= 17 && n <= 21) return static_cast<unsigned char>(scan::kF1 + 5 + (n - 17));
  return std::nullopt;
}

// The numeric keypad in application mode sends SS3 sequences for keys that
// have a character on a PC.
std::optional<char> keypadCharacter(unsigned char finalByte) {
  if (finalByte >= 'p' && finalByte <= 'y') return static_cast<char>('0' + (finalByte - 'p'));
  switch (finalByte) {
    case 'M': return '\r';
    case 'X': return '=';
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    default: return std::nullopt;
  }
}

// The scan code a PC delivers for Alt with the key that types `byte` (US
// layout; Shift changes no Alt code, so "!" is Alt+1).
std::optional<unsigned char> altScanCode(unsigned char byte) {
  static constexpr char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  const unsigned char lower = static_cast<unsigned char>(toLowerAscii(static_cast<char>(byte)));
  if (lower >= 'a' && lower <= 'z') {
    for (unsigned char i = 0; i < sizeof kLetters - 1; ++i) {
      if (static_cast<unsigned char>(kLetters[i]) == lower) return static_cast<unsigned char>(0x10 + i);
    }
  }
  // Alt with the digit row: 1 to 9, 0, -, = give 0x78 to 0x83.
  static constexpr std::string_view kDigitRow = "1234567890-=";
  static constexpr std::string_view kDigitRowShifted = "!@#$%^&*()_+";
  for (const std::string_view row : {kDigitRow, kDigitRowShifted}) {
    if (const auto at = row.find(static_cast<char>(byte)); at != std::string_view::npos)
      return static_cast<unsigned char>(0x78 + at);
  }
  switch (byte) {
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return 0x39;
    case 0x7F: return 0x0E;  // Alt+Backspace
    default: return std::nullopt;
  }
}

}  // namespace

std::string extendedKey(unsigned char scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

void KeyDecoder::feed(unsigned char byte, std::vector<std::string>& keys) {
  switch (state_) {
    case State::Ground: ground(byte, keys); return;
    case State::Utf8: utf8Continuation(byte, keys); return;
    case State::Escape: escape(byte, keys); return;
    case State::EscapeIntermediate: escapeIntermediate(byte, keys); return;
    case State::Csi:
    case State::Ss3: sequence(byte, keys); return;
    case State::CsiBracket: csiBracket(byte, keys); return;
  }
}

void KeyDecoder::utf8Continuation(unsigned char byte, std::vector<std::string>& keys) {
  if (byte >= 0x80 && byte <= 0xBF) {
    character_.push_back(static_cast<char>(byte));
    if (--missing_ == 0) {
      keys.push_back(character_);
      state_ = State::Ground;
    }
    return;
  }
  // A broken character: what came of it is still what was typed.
  keys.push_back(character_);
  state_ = State::Ground;
  ground(byte, keys);
}

void KeyDecoder::escape(unsigned char byte, std::vector<std::string>& keys) {
  if (byte == '[') {
    startSequence(State::Csi);
    return;
  }
  if (byte == 'O') {
    startSequence(State::Ss3);
    return;
  }
  if (byte == kEsc) {
    keys.push_back("\x1b");  // the first ESC stood alone
    return;
  }
  if (isIntermediate(byte)) {
    // ESC ( B and its kin, or Alt with one of these keys: what comes next
    // decides.
    state_ = State::EscapeIntermediate;
    intermediate_ = byte;
    intermediates_ = 1;
    return;
  }
  if (byte >= 0x30 && byte <= 0x7F) {
    // Alt+key: a PC gives it as a key of its own, "\0" and the scan code,
    // never as its letter (Alt+A must not answer "a"). A byte no PC key
    // sends with Alt is swallowed.
    state_ = State::Ground;
    if (const auto code = altScanCode(byte)) keys.push_back(extendedKey(*code));
    return;
  }
  keys.push_back("\x1b");
  state_ = State::Ground;
  ground(byte, keys);
}

void KeyDecoder::escapeIntermediate(unsigned char byte, std::vector<std::string>& keys) {
  if (isIntermediate(byte)) {
    ++intermediates_;
    return;
  }
  state_ = State::Ground;
  if (byte >= 0x30 && byte <= 0x7E) return;
  // No sequence after all: one such byte was Alt with its key, and this
  // byte is a key again.
  altKeyOfIntermediate(keys);
  ground(byte, keys);
}

void KeyDecoder::altKeyOfIntermediate(std::vector<std::string>& keys) const {
  if (intermediates_ != 1) return;
  if (const auto code = altScanCode(intermediate_)) keys.push_back(extendedKey(*code));
}

void KeyDecoder::sequence(unsigned char byte, std::vector<std::string>& keys) {
  if (state_ == State::Csi && byte == '[' && params_.empty() && !unusable_) {
    state_ = State::CsiBracket;  // Linux console F1-F5: ESC [ [ A-E
    return;
  }
  if (isParameter(byte)) {
    if (params_.size() < kMaxParams) {
      params_.push_back(static_cast<char>(byte));
    } else {
      unusable_ = true;
    }
    return;
  }
  if (isIntermediate(byte)) {
    unusable_ = true;
    return;
  }
  if (isFinal(byte)) {
    const State was = state_;
    state_ = State::Ground;
    if (was == State::Csi) {
      finishCsi(byte, keys);
    } else {
      finishSs3(byte, keys);
    }
    return;
  }
  state_ = State::Ground;
  ground(byte, keys);
}

void KeyDecoder::csiBracket(unsigned char byte, std::vector<std::string>& keys) {
  state_ = State::Ground;
  if (byte >= 'A' && byte <= 'E') {
    keys.push_back(extendedKey(static_cast<unsigned char>(scan::kF1 + (byte - 'A'))));
    return;
  }
  if (isFinal(byte)) return;
  ground(byte, keys);
}

void KeyDecoder::timeout(std::vector<std::string>& keys) {
  if (state_ == State::Escape) keys.push_back("\x1b");
  if (state_ == State::EscapeIntermediate) altKeyOfIntermediate(keys);
  if (state_ == State::Utf8) keys.push_back(character_);
  state_ = State::Ground;
}

void KeyDecoder::ground(unsigned char byte, std::vector<std::string>& keys) {
  if (byte == kEsc) {
    state_ = State::Escape;
    return;
  }
  if (byte == 0) {  // Ctrl+@ / Ctrl+Space: the PC delivers it as Ctrl+2
    keys.push_back(extendedKey(scan::kCtrl2));
    return;
  }
  if (utf8_ && byte >= 0xC2 && byte <= 0xF4) {
    character_.assign(1, static_cast<char>(byte));
    missing_ = byte <= 0xDF ? 1 : byte <= 0xEF ? 2 : 3;
    state_ = State::Utf8;
    return;
  }
  keys.emplace_back(1, static_cast<char>(byte));
}

void KeyDecoder::startSequence(State state) {
  state_ = state;
  params_.clear();
  unusable_ = false;
}

void KeyDecoder::finishCsi(unsigned char finalByte, std::vector<std::string>& keys) {
  if (unusable_ || !plainParams(params_)) return;
  if (finalByte == '~') {
    if (const auto n = firstNumber(params_)) {
      if (const auto code = tildeKey(*n)) keys.push_back(extendedKey(*code));
    }
    return;
  }
  if (finalByte == 'Z') {
    keys.push_back(extendedKey(scan::kShiftTab));
    return;
  }
  if (const auto code = cursorOrFunction(finalByte)) keys.push_back(extendedKey(*code));
}

void KeyDecoder::finishSs3(unsigned char finalByte, std::vector<std::string>& keys) {
  if (unusable_ || !plainParams(params_)) return;
  if (const auto code = cursorOrFunction(finalByte)) {
    keys.push_back(extendedKey(*code));
    return;
  }
  if (const auto c = keypadCharacter(finalByte)) keys.emplace_back(1, *c);
}

}  // namespace wochlauf::posix
