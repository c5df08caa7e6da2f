#pragma once

#include <QString>

#include "platform/native_path.h"
#include "ui/html_export.h"

namespace zelbrin {

/// What an export writes: a web page with the pictures, or the rows as the
/// command line's CSV or JSON report writes them.
enum class ExportFormat { kHtml, kCsv, kJson };

/// The format a file name asks for by its extension, in any case: ".csv",
/// ".json", else a web page.
ExportFormat ExportFormatOf(const QString& file);

/// Writes the rows to `file` in `format` so that the file holds its old
/// bytes or the whole export. CSV and JSON are zelbrin-check's reports of
/// the same search (its counts whole), with only these rows, in their
/// order. Returns false when cancelled: nothing is written. Throws IoError
/// when writing fails.
bool ExportRowsTo(const ExportRows& rows, ExportFormat format, const NativePath& file,
                  ExportProgress& progress);

}  // namespace zelbrin
