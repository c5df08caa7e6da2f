#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/native_path.h"
#include "platform/text_system.h"

// The upper case by which the system's file name comparisons go; ntdll's,
// which the headers of mingw-w64 do not declare.
extern "C" WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR c);

namespace zelbrin {
namespace {

UINT WindowsCodePage(CodePage codePage) {
  switch (codePage) {
    case CodePage::kUtf8: return CP_UTF8;
    case CodePage::kCp1251: return 1251;
    case CodePage::kCp1252: return 1252;
    case CodePage::kCp932: return 932;
    case CodePage::kCp936: return 936;
    case CodePage::kCp949: return 949;
    case CodePage::kCp950: return 950;
  }
  return CP_UTF8;
}

}  // namespace

std::optional<CodePage> SystemCodePage() {
  switch (::GetACP()) {
    case 1251: return CodePage::kCp1251;
    case 1252: return CodePage::kCp1252;
    case 932: return CodePage::kCp932;
    case 936: return CodePage::kCp936;
    case 949: return CodePage::kCp949;
    case 950: return CodePage::kCp950;
    case CP_UTF8: return CodePage::kUtf8;
    default: return std::nullopt;
  }
}

char32_t SystemUpperCase(char32_t c) {
  // The file systems of Windows upper-case the Basic Multilingual Plane
  // alone, one code unit to one.
  if (c >= 0x10000 || (c >= 0xD800 && c <= 0xDFFF)) return c;
  return static_cast<char32_t>(::RtlUpcaseUnicodeChar(static_cast<WCHAR>(c)));
}

bool StandsComposed(char32_t) { return false; }

std::string SystemComposedForm(std::string_view utf8) {
  const NativePath::String wide = NativePath::NativeFromSpelling(utf8);
  const int size = static_cast<int>(wide.size());
  int length = ::NormalizeString(NormalizationC, wide.c_str(), size, nullptr, 0);
  // The estimate may be short: grown as the system says.
  for (int attempt = 0; length > 0 && attempt < 4; ++attempt) {
    NativePath::String composed(static_cast<size_t>(length), L'\0');
    const int got = ::NormalizeString(NormalizationC, wide.c_str(), size, composed.data(), length);
    if (got > 0) {
      composed.resize(static_cast<size_t>(got));
      return NativePath::SpellingOf(composed);
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    length = -got;
  }
  return std::string(utf8);
}

CodePageConverter::CodePageConverter(CodePage codePage) : codePage_(codePage) {
  CPINFO info{};
  if (::GetCPInfo(WindowsCodePage(codePage), &info) == 0) {
    throw std::runtime_error("cannot convert from " + std::string(CodePageName(codePage)) +
                             ": the system lacks code page " +
                             std::to_string(WindowsCodePage(codePage)));
  }
}

CodePageConverter::~CodePageConverter() = default;

char32_t CodePageConverter::Ask(const char* bytes, size_t size) {
  const UINT page = WindowsCodePage(codePage_);
  if (size == 1 && ::IsDBCSLeadByteEx(page, static_cast<BYTE>(bytes[0])) != 0) return kLead;
  wchar_t out[4];
  const int got =
      ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), out, 4);
  // The slots a single-byte code page leaves empty come back as the C1
  // control of the same number: they are no text.
  const bool singleByte = page == 1251 || page == 1252;
  if (got == 1 && singleByte && size == 1 && out[0] >= 0x80 && out[0] <= 0x9F) return kInvalid;
  if (got == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF)) return out[0];
  if (got == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF) {
    return 0x10000 + ((char32_t{out[0]} - 0xD800) << 10) + (char32_t{out[1]} - 0xDC00);
  }
  return kInvalid;
}

}  // namespace zelbrin
