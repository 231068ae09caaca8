#include "app/CommentExport.h"

#include "app/ExportProgressWindow.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "app/stats/CommentTally.h"
#include "app/workbook/CommentRowWriter.h"
#include "app/workbook/ExportFilter.h"
#include "platform/core/Pause.h"
#include "platform/qt/Dialogs.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>

#include <memory>
#include <string>
#include <vector>

namespace korvex::app {

namespace {

// A name typed without an extension gets ".xlsx", as a spreadsheet program saving in its default
// format would give it; the dialog does not tell which of its filters was chosen.
QString WithWorkbookSuffix(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".xlsx") : path;
}

std::vector<std::string> ListRow(const ReportList* list, int row)
{
    std::vector<std::string> cells;
    cells.reserve(kCommentCellCount);
    for (int column = 0; column < static_cast<int>(kCommentCellCount); ++column)
        cells.push_back(list->CellText(row, column));
    return cells;
}

void ShowResult(MainWindow& window, bool written)
{
    if (written)
        platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kExportDoneMessage),
                                        platform::MessageIcon::Information, platform::MessageButtons::Ok);
    else
        platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kExportFailedMessage),
                                        platform::MessageIcon::Error, platform::MessageButtons::Ok);
}

}  // namespace

void ExportComments(MainWindow& window)
{
    const QString chosen = platform::Dialogs().AskSaveFile(&window, QString::fromUtf8(kExportFileFilter));
    if (chosen.isEmpty())
        return;

    QPointer<ExportProgressWindow> progress = new ExportProgressWindow(&window);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->show();

    const std::string path = WithWorkbookSuffix(chosen).toStdString();
    const std::unique_ptr<CommentRowWriter> writer = WriterForPath(path);
    if (!writer->Open(path)) {
        delete progress.data();
        ShowResult(window, false);
        return;
    }

    ReportList* list = window.CommentList();
    const int rowCount = list->RowCount();
    progress->ProgressBar()->setMaximum(rowCount);
    ExportFilter filter(window.ExportKeywordBox()->toPlainText().toStdString(), false, false);
    // The bar repaints synchronously; it is moved to the count of exported rows at most every
    // 50 ms and once at the end, which looks the same as a step per row.
    QElapsedTimer sinceProgressShown;
    sinceProgressShown.start();
    // The figures of the rows written, for the workbook's summary sheet.
    stats::CommentTally tally;
    const FailedRegionRows& failedRegions = window.State().failedRegions;
    for (int row = 0; row < rowCount; ++row) {
        filter.SetTicks(window.ExportByTextBox()->isChecked(), window.ExportByRegionBox()->isChecked());
        std::vector<std::string> cells = ListRow(list, row);
        if (!filter.Passes(cells))
            continue;
        platform::ProcessWindowEvents();
        writer->AddRow(cells);
        const std::string& region = cells[kCommentRegionColumn];
        tally.Add(region, cells[kCommentTimeColumn], region.empty() && failedRegions.Holds(list->RowKey(row)));
        if (progress && sinceProgressShown.elapsed() >= 50) {
            progress->ProgressBar()->setValue(writer->RowsWritten());
            sinceProgressShown.restart();
        }
    }
    if (progress)
        progress->ProgressBar()->setValue(writer->RowsWritten());
    delete progress.data();
    const bool written = writer->AddSummary(tally) && writer->Close();
    // The rows a filter left out were seen and let go: closing need not ask about them.
    if (written)
        window.State().journal.CommentsExported(rowCount);
    ShowResult(window, written);
}

}  // namespace korvex::app
