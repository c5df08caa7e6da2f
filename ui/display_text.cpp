#include "ui/display_text.h"

#include <QFile>
#include <QStringDecoder>

#include <utility>

namespace zelbrin {

QString DisplayText(std::string_view bytes) { return ShowBytes(bytes).text; }

ShownBytes ShowBytes(std::string_view bytes) {
  // A byte order mark is shown, not dropped, so that the text gives it back.
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return {std::move(text), false};
  return {QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())), true};
}

std::string PathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

std::string BytesOfShown(const QString& text, bool latin1) {
  if (!latin1) return PathBytes(text);
  constexpr char16_t kLastLatin1 = 0xFF;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (qsizetype at = 0; at < text.size();) {
    if (text[at].unicode() <= kLastLatin1) {
      bytes += static_cast<char>(text[at++].unicode());
      continue;
    }
    // A run of characters beyond Latin-1, surrogate pairs whole.
    qsizetype end = at;
    while (end < text.size() && text[end].unicode() > kLastLatin1) ++end;
    bytes += PathBytes(text.sliced(at, end - at));
    at = end;
  }
  return bytes;
}

}  // namespace zelbrin
