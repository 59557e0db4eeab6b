#include "host/win32/text.h"

#include <windows.h>

#include <iterator>

namespace wochlauf::win32 {

namespace {

std::wstring decode(std::string_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string encode(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace

// cmd.exe reads a batch file in the code page of its console, the one chcp
// sets, read anew for each line; without a console, in the OEM code page.
// The schedule's bytes are decoded the same way, so that the echo (the bytes
// as they are, shown by that console) and what a program gets agree.
unsigned interpreterCodePage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : CP_OEMCP;
}

std::wstring fromOem(std::string_view text) { return decode(text, interpreterCodePage()); }

std::string toOem(std::wstring_view text) { return encode(text, interpreterCodePage()); }

std::string toUtf8(std::wstring_view text) { return encode(text, CP_UTF8); }

std::string recode437(std::string_view cp437, unsigned codePage) {
  std::string out;
  appendRecoded437(out, cp437, codePage);
  return out;
}

void appendRecoded437(std::string& out, std::string_view cp437, unsigned codePage) {
  if (codePage != 0 && codePage != 437) {
    const std::string converted = encode(decode(cp437, 437), codePage);
    if (!converted.empty() || cp437.empty()) {
      out += converted;
      return;
    }
  }
  out.append(cp437);
}

std::string systemReason(unsigned long error) {
  wchar_t buffer[512];
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  if (text.empty()) return "Systemfehler " + std::to_string(error);
  const UINT consolePage = GetConsoleOutputCP();
  return encode(text, consolePage != 0 ? consolePage : CP_OEMCP);
}

}  // namespace wochlauf::win32
