/*
 * Ties the main window's signals to the functions that do the work, each getting the window back
 * as its argument. The window is sender and context of the connections made here, so they end with
 * it. The two clearing handlers also bring the state kept beside a list up to date.
 */
#include "app/Workflows.h"

#include "app/BrowserSetup.h"
#include "app/CommentCollection.h"
#include "app/CommentExport.h"
#include "app/ListClearing.h"
#include "app/MainWindow.h"
#include "app/RegionRetry.h"
#include "app/StatisticsView.h"
#include "app/VideoIdImport.h"
#include "app/VideoSearch.h"

namespace korvex::app {

void ConnectWorkflows(MainWindow& window)
{
    // The lambdas run long after this call has returned, so each copies this pointer to the
    // window.
    MainWindow* w = &window;
    QObject::connect(w, &MainWindow::FindBrowserClicked, w, [w] { FillBrowserPath(*w); });
    QObject::connect(w, &MainWindow::InitialiseBrowserClicked, w, [w] { InitialiseBrowserFromWindow(*w); });
    QObject::connect(w, &MainWindow::CollectCommentsRequested, w, [w](int row) { RequestCommentCollection(*w, row); });
    QObject::connect(w, &MainWindow::StopCommentsClicked, w, [w] { StopCommentCollection(*w); });
    QObject::connect(w, &MainWindow::StartSearchClicked, w, [w] { ToggleVideoSearch(*w); });
    QObject::connect(w, &MainWindow::ImportVideoIdsClicked, w, [w] { ImportVideoIds(*w); });
    // The journal keeps the rows; they are only no longer the lists' rows to restore.
    QObject::connect(w, &MainWindow::ClearVideoListClicked, w, [w] {
        // Only a true result touches the journal and shownComments; a refused clearing leaves both
        // as they were.
        if (ClearListAfterConfirmation(w->VideoList())) {
            w->State().journal.VideoListCleared();
            w->State().shownComments.clear();
        }
    });
    QObject::connect(w, &MainWindow::ClearCommentListClicked, w, [w] {
        if (ClearListAfterConfirmation(w->CommentList())) {
            w->State().journal.CommentListCleared();
            // Without this, failedRegions would still hold entries from before the clearing.
            w->State().failedRegions.Clear();
        }
    });
    QObject::connect(w, &MainWindow::ExportClicked, w, [w] { ExportComments(*w); });
    QObject::connect(w, &MainWindow::StatisticsClicked, w, [w] { ShowStatistics(*w); });
    QObject::connect(w, &MainWindow::Closing, w, [w] { StopBrowserSetup(*w); });
    ConnectRegionRetryMenu(window);
}

}  // namespace korvex::app
