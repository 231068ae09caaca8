#include "app/CommentExport.h"

#include "app/ExportProgressWindow.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/SnapshotExport.h"
#include "app/WindowTexts.h"
#include "app/workbook/ExportFilter.h"
#include "platform/core/Worker.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WindowThread.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <string>

namespace korvex::app {

namespace {

// A name typed without an extension gets ".xlsx", as a spreadsheet program saving in its default
// format would give it; the dialog does not tell which of its filters was chosen.
QString WithWorkbookSuffix(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".xlsx") : path;
}

QPushButton* ExportButton(MainWindow& window)
{
    return window.findChild<QPushButton*>(QStringLiteral("按钮4"));
}

// Window's thread: the export's worker has ended; `rowCount` rows of the list were read.
void FinishExport(MainWindow& window, ExportProgressWindow* progress, bool written, int rowCount)
{
    delete progress;
    ExportButton(window)->setEnabled(true);
    // The rows a filter left out were seen and let go: closing need not ask about them.
    if (written)
        window.State().journal.CommentsExported(rowCount);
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
    ApplicationState& state = window.State();
    if (platform::IsWorkerRunning(state.exportWorker))
        return;
    const QString chosen = platform::Dialogs().AskSaveFile(&window, QString::fromUtf8(kExportFileFilter));
    if (chosen.isEmpty())
        return;

    // The rows and the filter as they are at the click: what the list or the boxes do while the
    // file is written changes nothing in it.
    ReportSnapshot rows = window.CommentList()->Snapshot();
    const int rowCount = rows.RowCount();
    ExportFilter filter(window.ExportKeywordBox()->toPlainText().toStdString(), window.ExportByTextBox()->isChecked(),
                        window.ExportByRegionBox()->isChecked());
    const std::string path = WithWorkbookSuffix(chosen).toStdString();

    auto* progress = new ExportProgressWindow(&window);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->ProgressBar()->setMaximum(rowCount);
    progress->show();
    ExportButton(window)->setEnabled(false);

    const QPointer<QObject> shown(&window);
    const QPointer<ExportProgressWindow> bar(progress);
    const QPointer<QObject> barShown(progress);
    state.exportWorker = platform::StartWorker([shown, bar, barShown, rows = std::move(rows), filter, path, rowCount,
                                                failed = state.failedRegions.Keys()] {
        const auto moved = [bar, barShown](int rowsWritten) {
            platform::ReportToWindowThread(barShown, [bar, rowsWritten] { bar->ProgressBar()->setValue(rowsWritten); });
        };
        const bool written = ExportSnapshot(rows, filter, path, moved, 50, failed) == SnapshotExportEnd::Written;
        platform::ReportToWindowThread(shown, [shown, bar, written, rowCount] {
            FinishExport(*static_cast<MainWindow*>(shown.data()), bar.data(), written, rowCount);
        });
    });
    if (!state.exportWorker)
        FinishExport(window, progress, false, rowCount);
}

}  // namespace korvex::app
