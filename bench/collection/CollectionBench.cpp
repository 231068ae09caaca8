// One comment collection as the program runs it: the window offscreen, the comment worker on a
// thread of its own, the project's sample data service and a headless Chromium started through the
// browser initialisation. The worker pauses 1000 ms after every comment and the page readiness
// checks pause too; what matters is the time beyond those fixed pauses.
//
//   bench_collection [comments per page] [collections]      (defaults 20 and 2)

#include "app/ApplicationState.h"
#include "app/CommentCollection.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "devtools/cdp/Automation.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/Pause.h"
#include "platform/core/RunDirectory.h"
#include "platform/qt/WindowThread.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QMetaObject>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Collect fills in the two times. The rows and wrong regions are added afterwards in main, on the
// window's thread, once the list can be read.
struct Collection {
    double totalMs = 0.0;
    double pausedMs = 0.0;
    int rows = 0;
    int wrongRegions = 0;
};

// Runs the comment worker for the video in row 0 on this thread, as its own worker thread would.
Collection Collect(korvex::app::MainWindow& window)
{
    Collection collection;
    // The pause counter belongs to the calling thread and keeps growing, so the difference around
    // the call gives the pauses of this collection alone. It has to be read on the same thread
    // that runs CommentWorker.
    const auto pausedBefore = korvex::platform::PausedOnThisThreadMs();
    const auto start = Clock::now();
    korvex::app::CommentWorker(window);
    collection.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    collection.pausedMs = static_cast<double>(korvex::platform::PausedOnThisThreadMs() - pausedBefore);
    return collection;
}

void Report(const char* name, const Collection& collection)
{
    // With 20 comments in 25000 ms, of which 21000 ms were pauses, 4000 ms remain, or 200 ms per
    // comment. A collection without rows prints 0.0 per comment instead of dividing by zero.
    const double beyond = collection.totalMs - collection.pausedMs;
    std::printf("%s: %d comments in %.0f ms, fixed pauses %.0f ms, beyond them %.0f ms = %.1f ms per comment "
                "(goal < 200 ms); wrong regions %d\n",
                name, collection.rows, collection.totalMs, collection.pausedMs, beyond,
                collection.rows > 0 ? beyond / collection.rows : 0.0, collection.wrongRegions);
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and max raises that, like a negative value, to
    // 1.
    const int commentsPerPage = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int collections = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    // The last argument 0 keeps a platform the caller has already chosen. It must be set before
    // QApplication is built, which is when Qt picks its platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    korvex::devtools::AutomationSettings automation;
    automation.debuggerOff = true;
    korvex::devtools::InitAutomation(automation);

    korvex::sampleservice::SampleDataService service;
    if (!service.Start(0)) {
        std::fprintf(stderr, "the sample data service did not start\n");
        return 1;
    }
    auto settings = service.Settings();
    settings.commentsPerPage = commentsPerPage;
    service.SetSettings(settings);
    // Here the last argument is 1, so the local service replaces an address inherited from the
    // environment.
    setenv("KORVEX_SERVICE_BASE", service.BaseAddress().c_str(), 1);
    setenv("KORVEX_PROFILE_PAGE_BASE", service.BaseAddress().c_str(), 1);

    QTemporaryDir runDirectory;
    korvex::platform::SetRunDirectory(runDirectory.path().toStdString());
    korvex::app::ApplicationState state;
    korvex::app::MainWindow window(state);
    const int browserId = korvex::devtools::InitialiseBrowser(
        state.browser, korvex::devtools::FindChromePath(), korvex::test::UnusedPort(),
        runDirectory.path().toStdString(),
        {"--headless=new", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
         "--disable-sync"});
    // The id is also used as a process id at the end, where zero or a negative number would make
    // kill address other processes, so nothing goes on without a positive one.
    if (browserId <= 0) {
        std::fprintf(stderr, "the browser did not start\n");
        return 1;
    }
    state.browserReady = true;

    const std::string videoId = "7001";
    auto* videos = window.VideoList();
    const int row = videos->InsertRow();
    videos->SetCell(row, 0, "1");
    videos->SetCell(row, 2, QString::fromStdString(videoId));
    // CommentWorker gets only the window, so its input has to be in place beforehand: the video's
    // row with its id, the selection, and one page in the page box.
    videos->SelectRow(row);
    window.CommentPagesBox()->setText("1");

    std::vector<Collection> results;
    // The collection needs its own thread because this one must stay in the event loop to serve
    // the calls handed to the window's thread. Running the worker here would leave nobody to serve
    // them.
    std::thread worker([&] {
        for (int i = 0; i < collections; ++i) {
            Collection collection = Collect(window);
            // The lambda changes the local collection by reference, and the copy pushed into
            // results below is right only because the call has finished by then.
            korvex::platform::RunOnWindowThread([&] {
                auto* comments = window.CommentList();
                // Column 4 holds the key from which the sample data derives the region, so the
                // expected value of column 3 can be computed again for each row.
                for (int r = 0; r < comments->RowCount(); ++r)
                    if (comments->Cell(r, 3).toStdString() !=
                        korvex::sampleservice::RegionFor(comments->Cell(r, 4).toStdString()))
                        ++collection.wrongRegions;
                collection.rows = comments->RowCount();
                // The next collection must start from an empty list, or its row count would
                // include these rows. The count is therefore taken first.
                comments->DeleteAllRows();
            });
            results.push_back(collection);
        }
        // Queued, so that quit runs on the application's thread and inside its event loop. A
        // direct call made before exec() has started would be lost.
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    application.exec();
    // results is written by the worker without a lock, so it may be read only after the join.
    worker.join();

    int wrong = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        Report(i == 0 ? "first collection, which connects" : "collection", results[i]);
        // One page was asked for, so the row count must equal commentsPerPage. With 20 expected,
        // 19 rows and 2 wrong regions add 3. The sum decides the exit code.
        wrong += results[i].wrongRegions + (results[i].rows == commentsPerPage ? 0 : 1);
    }
    // A negative id signals the whole process group, which reaches the browser's child processes
    // in it. The second call covers the browser itself if it does not lead a group.
    kill(-browserId, SIGKILL);
    kill(browserId, SIGKILL);
    return wrong == 0 ? 0 : 1;
}
