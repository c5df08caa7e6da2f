#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <iconv.h>
#include <stdexcept>
#include <utf8proc.h>

#include "platform/text_system.h"

namespace zelbrin {
namespace {

// The C library's names of the Windows code pages.
const char* IconvName(CodePage codePage) {
  switch (codePage) {
    case CodePage::kUtf8: return "UTF-8";
    case CodePage::kCp1251: return "CP1251";
    case CodePage::kCp1252: return "CP1252";
    case CodePage::kCp932: return "CP932";
    case CodePage::kCp936: return "CP936";
    case CodePage::kCp949: return "CP949";
    case CodePage::kCp950: return "CP950";
  }
  return "UTF-8";
}

// The program's own UTF-8 locale for the C library's case mapping, whatever
// the environment says.
locale_t UnicodeLocale() {
  static const locale_t locale = [] {
    locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) {
      throw std::runtime_error("cannot load the C.UTF-8 locale for Unicode case mapping");
    }
    return made;
  }();
  return locale;
}

iconv_t Converter(void* state) { return static_cast<iconv_t>(state); }

}  // namespace

std::optional<CodePage> SystemCodePage() { return std::nullopt; }

char32_t SystemUpperCase(char32_t c) {
  return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), UnicodeLocale()));
}

bool StandsComposed(char32_t c) {
  const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
  return property->combining_class == 0 && property->decomp_seqindex == UINT16_MAX &&
         property->comb_index == UINT16_MAX;
}

std::string SystemComposedForm(std::string_view utf8) {
  utf8proc_uint8_t* composed = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &composed,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (length < 0) return std::string(utf8);  // not UTF-8 after all: kept as it is
  std::string text(reinterpret_cast<const char*>(composed), static_cast<size_t>(length));
  std::free(composed);
  return text;
}

CodePageConverter::CodePageConverter(CodePage codePage) : codePage_(codePage) {
  iconv_t converter = ::iconv_open("UTF-32LE", IconvName(codePage));
  // iconv_open says it failed with (iconv_t)-1.
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    throw std::runtime_error(std::string("cannot convert from ") +
                             std::string(CodePageName(codePage)) + ": the C library lacks " +
                             IconvName(codePage));
  }
  state_ = converter;
}

CodePageConverter::~CodePageConverter() { ::iconv_close(Converter(state_)); }

char32_t CodePageConverter::Ask(const char* bytes, size_t size) {
  iconv_t converter = Converter(state_);
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char32_t out[4];
  char* in = const_cast<char*>(bytes);
  size_t inLeft = size;
  char* outAt = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  if (::iconv(converter, &in, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1)) {
    return errno == EINVAL ? kLead : kInvalid;
  }
  // A state-keeping converter may hold the last character back.
  ::iconv(converter, nullptr, nullptr, &outAt, &outLeft);
  if (sizeof out - outLeft != sizeof(char32_t)) return kInvalid;
  return out[0];
}

}  // namespace zelbrin
