#include "app/CommentExport.h"

#include "app/ExportProgressWindow.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "app/workbook/CommentWorkbook.h"
#include "app/workbook/ExportFilter.h"
#include "platform/core/Pause.h"
#include "platform/qt/Dialogs.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>

#include <string>
#include <vector>

namespace korvex::app {

namespace {

// A name typed without an extension gets ".xlsx", as a spreadsheet program saving in its default
// format would give it.
QString WithWorkbookSuffix(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".xlsx") : path;
}

std::vector<std::string> ListRow(const ReportList* list, int row)
{
    std::vector<std::string> cells;
    cells.reserve(kCommentColumnCount);
    for (int column = 0; column < static_cast<int>(kCommentColumnCount); ++column)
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

    CommentWorkbook workbook;
    if (!workbook.Open(WithWorkbookSuffix(chosen).toStdString())) {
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
    for (int row = 0; row < rowCount; ++row) {
        filter.SetTicks(window.ExportByTextBox()->isChecked(), window.ExportByRegionBox()->isChecked());
        std::vector<std::string> cells = ListRow(list, row);
        if (!filter.Passes(cells))
            continue;
        platform::ProcessWindowEvents();
        workbook.AddRow(cells);
        if (progress && sinceProgressShown.elapsed() >= 50) {
            progress->ProgressBar()->setValue(workbook.RowsWritten());
            sinceProgressShown.restart();
        }
    }
    if (progress)
        progress->ProgressBar()->setValue(workbook.RowsWritten());
    delete progress.data();
    ShowResult(window, workbook.Close());
}

}  // namespace korvex::app
