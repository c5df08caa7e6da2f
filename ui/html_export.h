#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "ui/row_texts.h"

namespace zelbrin {

/// What an export writes: rows of a search, in the order a view shows them.
struct ExportRows {
  RowTexts texts;
  std::vector<uint32_t> rows;  ///< RowIndex rows
  std::string tableText;       ///< the table file as the user gave it
  bool magentaTransparent = false;
};

/// How far an export has come, and whether it is to stop; shared with the
/// thread that writes it.
struct ExportProgress {
  std::atomic<size_t> done{0};
  std::atomic<bool> cancel{false};
};

/// A web page that needs no other file: the table and the items folder, the
/// counts of the search, and a table of the rows with their number, ID,
/// sprite, picture, status, table line, file and note. Each picture is a PNG
/// inline, its pixels doubled as squares (of a large one, its top left
/// 256 x 256 pixels). The markup is well-formed XML. Nothing when cancelled.
std::optional<std::string> HtmlPage(const ExportRows& rows, ExportProgress& progress);

/// Writes HtmlPage to `file` through ReplaceFile, so that the file holds its
/// old bytes or the whole page. Returns false when cancelled: nothing is
/// written. Throws IoError when writing fails.
bool ExportHtml(const ExportRows& rows, const NativePath& file, ExportProgress& progress);

}  // namespace zelbrin
