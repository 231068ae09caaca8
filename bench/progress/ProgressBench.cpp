// What the window, the progress and the run log add to a comment collection, per comment: 200
// comments (ten videos, one page of 20 each) through the engine against the project's sample data
// service, the regions from a stand-in so that no browser time is in the figures.
//
// Without pauses, every step waits for the one before, a paint in progress included:
//   bare        the engine feeding an observer that does nothing
//   progress    the tracker the status line reads
//   log         the tracker and the run log
//   hidden      the program's own observers: tracker, run log and the main window's CommentList rows,
//               the window hidden, so nothing is painted: the hand-over to the window's thread
//   window      the same with the window shown offscreen, its status line refreshing: the list's
//               view lays out and paints the rows it is handed, at most ten times a second
// With a short wait in every lookup and after every comment (a page load takes hundreds of
// milliseconds, and the program pauses 1000 ms), as a collection runs:
//   bare paced, window paced   the window paints while the collection waits
// Every variant logs the requests into a run log, as the program does. Each runs `rounds` times
// after one round that warms up; the median round is reported, and for the window variants the
// CPU time the window's thread spent, the last rows' hand-over to the list's view and their paint
// included, and how often the comment list was painted.
//
//   bench_progress [rounds] [wait ms]      (defaults 5 and 30)

#include "app/ApplicationState.h"
#include "app/CommentCollection.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/engine/CollectionRunLog.h"
#include "app/engine/CommentCollection.h"
#include "bench/support/Timing.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/Worker.h"
#include "platform/qt/WindowThread.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kVideos = 10;
constexpr int kCommentsPerVideo = 20;
constexpr int kComments = kVideos * kCommentsPerVideo;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The sample's regions, at once or after a wait that stands for the page load: the browser's time
// is not what is measured here.
class SampleRegions : public korvex::engine::RegionSource {
public:
    korvex::engine::RegionAnswer LookUp(const std::string& secUid) override
    {
        korvex::platform::SleepUnlessStopped(wait);
        return {korvex::sampleservice::RegionFor(secUid), true, false};
    }

    milliseconds wait{0};
};

std::string VideoId(int i)
{
    return std::to_string(7101 + i);
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

enum class Feed { Nothing, Tracker, TrackerAndLog, Window };

struct Variant {
    const char* name;
    Feed feed;
    bool windowShown;
    bool paced;
    std::vector<double> rounds;
    std::vector<double> windowCpu;
    std::vector<double> listPaints;
};

// Counts the paints of a widget: every relayout of the comment list repaints all the rows it shows.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

    int paints = 0;
};

// Window's thread: the view knows every row of the comment list.
bool AllRowsPublished(korvex::app::MainWindow& window)
{
    const korvex::app::ReportList* comments = window.CommentList();
    return comments->model()->rowCount() == comments->RowCount();
}

double Median(const std::vector<double>& samples)
{
    return korvex::bench::Summarise(samples).median;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const milliseconds pause(argc > 2 ? std::max(1, std::atoi(argv[2])) : 30);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);

    korvex::sampleservice::SampleDataService service;
    if (!service.Start(0)) {
        std::fprintf(stderr, "the sample data service did not start\n");
        return 1;
    }
    auto settings = service.Settings();
    settings.commentsPerPage = kCommentsPerVideo;
    service.SetSettings(settings);
    setenv("KORVEX_SERVICE_BASE", service.BaseAddress().c_str(), 1);
    setenv("KORVEX_PROFILE_PAGE_BASE", service.BaseAddress().c_str(), 1);
    setenv("KORVEX_APP_TOKEN", korvex::sampleservice::kSampleAppToken, 1);

    QTemporaryDir runDirectory;
    korvex::platform::SetRunDirectory(runDirectory.path().toStdString());
    korvex::platform::LogSettings logSettings;
    logSettings.secrets = {korvex::sampleservice::kSampleAppToken};
    logSettings.runLogFolder = runDirectory.path().toStdString() + "/data/logs";
    korvex::platform::InitLogging(logSettings);

    korvex::app::ApplicationState state;
    korvex::app::MainWindow window(state);
    PaintCounter listPaints;
    window.CommentList()->viewport()->installEventFilter(&listPaints);
    std::vector<korvex::app::CollectionTarget> targets;
    for (int i = 0; i < kVideos; ++i) {
        korvex::app::ReportList* videos = window.VideoList();
        const int row = videos->InsertRow();
        videos->SetCell(row, 2, QString::fromStdString(VideoId(i)));
        targets.push_back({videos->RowKey(row), VideoId(i), std::nullopt});
    }

    const korvex::platform::AppConfig config = korvex::platform::LoadAppConfig();
    const korvex::engine::Pacing none{milliseconds(0), milliseconds(0), {milliseconds(0), milliseconds(0)}};
    korvex::engine::Pacing paced = none;
    paced.afterComment = pause;
    SampleRegions regions;
    korvex::engine::CollectionTracker tracker;
    const auto collect = [&](const Variant& variant, int i) {
        const korvex::engine::Pacing& pacing = variant.paced ? paced : none;
        regions.wait = variant.paced ? pause : milliseconds(0);
        if (variant.feed == Feed::Window) {
            korvex::app::CommentWorker(window, targets[static_cast<std::size_t>(i)], 1, regions, pacing);
            return;
        }
        korvex::engine::CollectionRunLog log;
        std::vector<korvex::engine::CollectionObserver*> observers;
        if (variant.feed != Feed::Nothing)
            observers.push_back(&tracker);
        if (variant.feed == Feed::TrackerAndLog)
            observers.push_back(&log);
        korvex::engine::CollectionFanOut fanOut(observers);
        korvex::engine::CommentCollection({VideoId(i), 1}, config, regions, pacing).Run(fanOut);
    };

    std::vector<Variant> variants = {
        {"bare engine", Feed::Nothing, false, false, {}, {}, {}},
        {"+ progress tracker", Feed::Tracker, false, false, {}, {}, {}},
        {"+ tracker and run log", Feed::TrackerAndLog, false, false, {}, {}, {}},
        {"+ window rows, window hidden", Feed::Window, false, false, {}, {}, {}},
        {"+ window rows and status line, shown", Feed::Window, true, false, {}, {}, {}},
        {"bare engine, paced", Feed::Nothing, false, true, {}, {}, {}},
        {"window shown, paced", Feed::Window, true, true, {}, {}, {}},
    };

    int wrongRows = 0;
    std::thread worker([&] {
        std::stop_source never;
        korvex::platform::ScopedStopToken scope(never.get_token());
        // Rounds of the variants in turn, so that a slow stretch of the machine hits them alike.
        for (int round = 0; round <= rounds; ++round) {
            int windowRounds = 0;
            for (Variant& variant : variants) {
                double cpuBefore = 0;
                korvex::platform::RunOnWindowThread([&] {
                    window.setVisible(variant.windowShown);
                    cpuBefore = ThreadCpuMs();
                    listPaints.paints = 0;
                });
                const auto start = Clock::now();
                for (int i = 0; i < kVideos; ++i)
                    collect(variant, i);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                // The list hands its last rows to the view a little later; untimed, but its CPU counts.
                bool published = false;
                while (korvex::platform::RunOnWindowThread([&] { published = AllRowsPublished(window); }) &&
                       !published)
                    std::this_thread::sleep_for(milliseconds(5));
                // Time for the view's delayed layout and paint of those rows, which the CPU time includes.
                std::this_thread::sleep_for(milliseconds(50));
                double cpu = 0;
                int paints = 0;
                korvex::platform::RunOnWindowThread([&] {
                    cpu = ThreadCpuMs() - cpuBefore;
                    paints = listPaints.paints;
                });
                windowRounds += variant.feed == Feed::Window ? 1 : 0;
                if (round > 0) {  // the first round warms connections and caches up
                    variant.rounds.push_back(ms);
                    variant.windowCpu.push_back(cpu);
                    variant.listPaints.push_back(paints);
                }
            }
            korvex::platform::RunOnWindowThread([&] {
                korvex::app::ReportList* comments = window.CommentList();
                for (int r = 0; r < comments->RowCount(); ++r)
                    if (comments->CellText(r, 3) != korvex::sampleservice::RegionFor(comments->CellText(r, 4)))
                        ++wrongRows;
                wrongRows += comments->RowCount() == windowRounds * kComments ? 0 : 1;
                wrongRows += AllRowsPublished(window) ? 0 : 1;
                comments->DeleteAllRows();
            });
        }
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    application.exec();
    worker.join();

    std::printf("%d comments (%d videos of %d) per round, regions from a stand-in; median of %d rounds\n", kComments,
                kVideos, kCommentsPerVideo, rounds);
    std::vector<double> perComment;
    for (const Variant& variant : variants) {
        const double median = Median(variant.rounds);
        perComment.push_back(median / kComments);
        std::printf("  %-40s %8.1f ms per round = %6.3f ms per comment", variant.name, median, median / kComments);
        if (variant.feed == Feed::Window)
            std::printf(" (window's thread busy %.3f ms per comment, %.2f paints of the comment list)",
                        Median(variant.windowCpu) / kComments, Median(variant.listPaints) / kComments);
        std::printf("\n");
    }
    std::printf("added per comment, without pauses: progress %.4f ms, run log %.4f ms, handing the rows to the "
                "window %.3f ms, painting them %.3f ms; all %.3f ms\n",
                perComment[1] - perComment[0], perComment[2] - perComment[1], perComment[3] - perComment[2],
                perComment[4] - perComment[3], perComment[4] - perComment[0]);
    std::printf("added per comment with %lld ms in each lookup and after each comment, the window painting while "
                "the collection waits: %.3f ms (goal < 1 ms)\n",
                static_cast<long long>(pause.count()), perComment[6] - perComment[5]);
    if (wrongRows != 0)
        std::fprintf(stderr, "%d rows or lists were wrong\n", wrongRows);
    return wrongRows == 0 ? 0 : 1;
}
