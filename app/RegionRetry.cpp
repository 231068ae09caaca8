/*
 * Looks up again the regions of rows whose first lookup failed, started from the comment list's
 * context menu. The window's thread copies the failed rows and hands them to one worker. The
 * worker asks for the regions in turn, writes what it reads to the journal and posts the change of
 * the cell back, because the list and the set of failed rows belong to the window's thread.
 * regionRetryRunning is set when the worker starts and cleared by its final posted call, which
 * keeps a second retry from starting meanwhile.
 */
#include "app/RegionRetry.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "app/engine/BrowserRegions.h"
#include "app/engine/CachedRegions.h"
#include "app/engine/CollectionJournal.h"
#include "app/engine/Pacing.h"
#include "app/journal/Journal.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WindowThread.h"

#include <QMenu>

#include <string>
#include <vector>

namespace korvex::app {

namespace {

// Window's thread: a row read again takes its region, in the list and in the journal.
void Fill(MainWindow& window, const FailedRegionRow& row, const engine::RegionAnswer& answer)
{
    ApplicationState& state = window.State();
    ReportList* list = window.CommentList();
    state.failedRegions.Remove(row.rowKey);
    // The row is found by its key at this moment, because the list may have grown or been cleared
    // since the retry began. For a row that is gone RowOfKey gives -1, and SetCells then changes
    // nothing.
    list->SetCells(list->RowOfKey(row.rowKey), {{3, answer.region}});
}

// On the worker: every row in turn; a stop ends it at its next wait.
void LookUpAgain(MainWindow& window, const std::vector<FailedRegionRow>& rows)
{
    // Loaded once per retry, so address, selector and cache time are the same for all its rows.
    const platform::AppConfig config = platform::LoadAppConfig();
    ApplicationState& state = window.State();
    engine::BrowserRegions browserRegions(state.browser, config.profilePageAddress, config.regionSelector,
                                          state.browserGone);
    journal::Journal* journal = state.journal.Get();
    engine::CachedRegions regions(browserRegions, journal, engine::RegionCacheSeconds(config));
    long long read = 0;
    for (std::size_t i = 0; i < rows.size() && !platform::StopRequested(); ++i) {
        // The pause stands before each row but the first: three rows take two pauses, and none
        // follows the last.
        if (i > 0)
            platform::Pause(engine::Pacing{}.afterComment.count());
        const FailedRegionRow& row = rows[i];
        const engine::RegionAnswer answer = regions.LookUp(row.secUid);
        // A failed row is left in failedRegions, so the menu can offer it again, and the loop goes
        // on with the next row.
        if (answer.Failed()) {
            platform::LogWarning("collection", "the region of " + row.secUid + " could not be read again (" +
                                                   engine::LookupFailureText(answer) + ")");
            continue;
        }
        ++read;
        if (journal) {
            journal->UpdateRegion(row.videoId, row.commentKey, answer.region,
                                  engine::RegionOutcomeText(engine::OutcomeOf(answer)));
            // Committed row by row, so that a retry stopped halfway keeps the regions it has
            // already read.
            journal->Commit();
        }
        // Row and answer are captured as copies, since the loop has moved on by the time the
        // window's thread runs this.
        platform::PostToWindowThread(&window, [&window, row, answer] { Fill(window, row, answer); });
    }
    const bool stopped = platform::StopRequested();
    platform::LogInfo("collection", "failed regions looked up again: " + std::to_string(read) + " of " +
                                        std::to_string(rows.size()) + " read" + (stopped ? " (stopped)" : ""));
    const QString summary = QString::fromUtf8(kRegionRetryDoneMessage).arg(rows.size()).arg(read);
    platform::PostToWindowThread(&window, [&window, summary, stopped] {
        // Cleared on a stop too, and before the message is shown, so the menu entry does not
        // depend on the user answering it.
        window.State().regionRetryRunning = false;
        if (!stopped)
            platform::Dialogs().ShowMessage(&window, summary, platform::MessageIcon::Information,
                                            platform::MessageButtons::Ok);
    });
}

}  // namespace

void ConnectRegionRetryMenu(MainWindow& window)
{
    ReportList* list = window.CommentList();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [&window, list](const QPoint& at) {
        auto* menu = new QMenu(list);
        menu->setObjectName(QStringLiteral("评论列表菜单"));
        // Each request builds a new menu, and popup returns while it is still open. Closing it
        // deletes it; otherwise the menus would pile up as children of the list.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* retry = menu->addAction(QString::fromUtf8(kRetryFailedRegionsAction));
        retry->setEnabled(!window.State().failedRegions.Empty() && !window.State().regionRetryRunning);
        QObject::connect(retry, &QAction::triggered, &window, [&window] { RetryFailedRegions(window); });
        menu->popup(list->viewport()->mapToGlobal(at));
    });
}

void RetryFailedRegions(MainWindow& window)
{
    ApplicationState& state = window.State();
    if (!state.browserReady) {
        platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kInitialiseFirstMessage),
                                        platform::MessageIcon::Information, platform::MessageButtons::Ok);
        return;
    }
    if (state.regionRetryRunning || state.failedRegions.Empty())
        return;
    // A copy, because Fill removes rows from the set while the worker is still going through them.
    const std::vector<FailedRegionRow> rows = state.failedRegions.All();
    state.regionRetryWorker = platform::StartWorker([&window, rows] { LookUpAgain(window, rows); });
    // Without a worker the flag stays false, so the entry can be chosen again.
    state.regionRetryRunning = state.regionRetryWorker != nullptr;
    if (!state.regionRetryRunning)
        platform::LogError("collection", "no worker thread could be started to look failed regions up again");
}

}  // namespace korvex::app
