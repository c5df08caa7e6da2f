#include "ui/report_export.h"

#include <QFileInfo>

#include <string>

#include "cli/finding_list.h"
#include "cli/report.h"
#include "platform/atomic_file.h"

namespace zelbrin {

ExportFormat ExportFormatOf(const QString& file) {
  const QString suffix = QFileInfo(file).suffix();
  if (suffix.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) return ExportFormat::kCsv;
  if (suffix.compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0) return ExportFormat::kJson;
  return ExportFormat::kHtml;
}

bool ExportRowsTo(const ExportRows& rows, ExportFormat format, const NativePath& file,
                  ExportProgress& progress) {
  if (format == ExportFormat::kHtml) return ExportHtml(rows, file, progress);
  const CheckedSearch& checked = rows.texts.Checked();
  // No baseline: no finding is known, and none fails what is only written.
  const FindingList list(checked.search, checked.findings, KindSet(), nullptr);
  bool cancelled = false;
  std::string report;
  {
    OutputBuffer out(report);
    const ReportInput input{
        .search = checked.search,
        .findings = checked.findings,
        .tableText = rows.tableText,
        .itemsText = checked.search.ItemsFolderText(),
        .list = list,
        .tableSpelling = {},
        .itemsSpelling = {},
        .rows = rows.rows,
        .keepGoing =
            [&](size_t done) {
              progress.done = done;
              cancelled = progress.cancel.load();
              return !cancelled;
            },
    };
    WriteReport(input, format == ExportFormat::kCsv ? ReportFormat::kCsv : ReportFormat::kJson,
                out);
    out.Flush();
  }
  if (cancelled) return false;
  progress.done = rows.rows.size();
  ReplaceFile(file, report);
  return true;
}

}  // namespace zelbrin
