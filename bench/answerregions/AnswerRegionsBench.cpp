// A video's comments with the regions from the service's answers, as the program collects them:
// the window offscreen with its journal and run log, the comment worker on a thread of its own,
// RegionSource "answer" and no browser, against the project's sample data service: 50 pages of 20
// comments of one video. What matters is the time beyond the service's own answer time, which is
// measured in the same run by asking the service for the same 50 pages with a bare client. The
// engine alone, feeding no observer, shows what the window, its journal and run log add.
//
// Beside it, unless 0 pages are asked for, the same collection with RegionSource "profile" in a
// headless Chromium for a page of 20 comments: one profile page and a 1000 ms pause per comment.
//
//   bench_answer_regions [profile pages]      (default 1)

#include "app/ApplicationState.h"
#include "app/CommentCollection.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/engine/AnswerLabel.h"
#include "app/engine/CommentCollection.h"
#include "dataservice/DataServiceClient.h"
#include "devtools/cdp/Automation.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/RunDirectory.h"
#include "platform/qt/WindowThread.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <QApplication>
#include <QMetaObject>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 50;
constexpr int kPerPage = 20;
constexpr int kComments = kPages * kPerPage;
constexpr const char* kAnswerVideo = "7001";
constexpr const char* kProfileVideo = "7002";

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The service's own time for the pages of the collection: the same requests, in order, each with the
// cursor the answer before it gave, through a bare client.
double ServiceMs(const korvex::platform::AppConfig& config)
{
    const korvex::dataservice::DataServiceClient client(config);
    const auto start = Clock::now();
    for (int page = 0; page < kPages; ++page)
        client.GetComments(kAnswerVideo, std::to_string(page * kPerPage));
    return MsSince(start);
}

struct Rows {
    int count = 0;
    int fromAnswer = 0;
    int empty = 0;
    int wrong = 0;
};

// Window's thread: the comment list's rows against the sample, then emptied. `regionOf` gives the
// region a row must show.
template <typename RegionOf>
Rows CheckRows(korvex::app::MainWindow& window, const std::vector<korvex::sampleservice::SampleComment>& sample,
               RegionOf regionOf)
{
    Rows rows;
    korvex::app::ReportList* comments = window.CommentList();
    rows.count = comments->RowCount();
    for (int r = 0; r < rows.count && r < static_cast<int>(sample.size()); ++r) {
        const std::string region = comments->CellText(r, 3);
        rows.wrong += region == regionOf(sample[static_cast<std::size_t>(r)]) ? 0 : 1;
        rows.empty += region.empty() ? 1 : 0;
        rows.fromAnswer += !sample[static_cast<std::size_t>(r)].ipLabel.value_or("").empty() ? 1 : 0;
    }
    comments->DeleteAllRows();
    return rows;
}

std::string LabelRegion(const korvex::sampleservice::SampleComment& comment)
{
    const std::string label = comment.ipLabel.value_or("");
    return label.empty() ? std::string() : korvex::engine::RegionOfLabel(label);
}

}  // namespace

int main(int argc, char** argv)
{
    const int profilePages = argc > 1 ? std::max(0, std::atoi(argv[1])) : 1;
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
    settings.commentsPerPage = kPerPage;
    settings.commentsPerVideo = kComments;
    service.SetSettings(settings);
    setenv("KORVEX_SERVICE_BASE", service.BaseAddress().c_str(), 1);
    setenv("KORVEX_PROFILE_PAGE_BASE", service.BaseAddress().c_str(), 1);
    setenv("KORVEX_APP_TOKEN", korvex::sampleservice::kSampleAppToken, 1);
    setenv("KORVEX_REGION_SOURCE", "answer", 1);

    QTemporaryDir runDirectory;
    korvex::platform::SetRunDirectory(runDirectory.path().toStdString());
    korvex::platform::LogSettings logSettings;
    logSettings.secrets = {korvex::sampleservice::kSampleAppToken};
    logSettings.runLogFolder = runDirectory.path().toStdString() + "/data/logs";
    korvex::platform::InitLogging(logSettings);

    korvex::app::ApplicationState state;
    state.journal.Open(runDirectory.path().toStdString() + "/data/journal.db");
    korvex::app::MainWindow window(state);
    window.show();
    std::vector<korvex::app::CollectionTarget> targets;
    for (const char* videoId : {kAnswerVideo, kProfileVideo}) {
        korvex::app::ReportList* videos = window.VideoList();
        const int row = videos->InsertRow();
        videos->SetCell(row, 2, QString::fromUtf8(videoId));
        targets.push_back({videos->RowKey(row), videoId, std::nullopt});
    }

    int browserId = 0;
    if (profilePages > 0) {
        browserId = korvex::devtools::InitialiseBrowser(
            state.browser, korvex::devtools::FindChromePath(), korvex::test::UnusedPort(),
            runDirectory.path().toStdString(),
            {"--headless=new", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
             "--disable-sync"});
        if (browserId <= 0) {
            std::fprintf(stderr, "the browser did not start\n");
            return 1;
        }
    }

    const korvex::platform::AppConfig config = korvex::platform::LoadAppConfig();
    double serviceBefore = 0;
    double serviceAfter = 0;
    double answerMs = 0;
    double bareMs = 0;
    double profileMs = 0;
    double profilePausedMs = 0;
    Rows answerRows;
    Rows profileRows;
    std::thread worker([&] {
        ServiceMs(config);  // warms the connection up as the collection's first request is not
        serviceBefore = ServiceMs(config);
        {
            korvex::engine::NoLookups noBrowser;
            korvex::engine::CollectionObserver nobody;
            const auto bare = Clock::now();
            korvex::engine::CommentCollection({kAnswerVideo, kPages}, config, noBrowser).Run(nobody);
            bareMs = MsSince(bare);
        }
        auto start = Clock::now();
        korvex::app::CommentWorker(window, targets[0], kPages, false);
        answerMs = MsSince(start);
        serviceAfter = ServiceMs(config);
        const auto answerSample = korvex::sampleservice::VideoComments(kAnswerVideo, kComments);
        korvex::platform::RunOnWindowThread([&] { answerRows = CheckRows(window, answerSample, LabelRegion); });
        if (profilePages > 0) {
            setenv("KORVEX_REGION_SOURCE", "profile", 1);
            const auto pausedBefore = korvex::platform::PausedOnThisThreadMs();
            start = Clock::now();
            korvex::app::CommentWorker(window, targets[1], profilePages, true);
            profileMs = MsSince(start);
            profilePausedMs = static_cast<double>(korvex::platform::PausedOnThisThreadMs() - pausedBefore);
            const auto profileSample = korvex::sampleservice::VideoComments(kProfileVideo, kComments);
            korvex::platform::RunOnWindowThread([&] {
                profileRows = CheckRows(window, profileSample, [](const korvex::sampleservice::SampleComment& c) {
                    return korvex::sampleservice::RegionFor(c.hasUser ? c.secUid.value_or("") : "");
                });
            });
        }
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    application.exec();
    worker.join();

    const double serviceMs = (serviceBefore + serviceAfter) / 2;
    const double beyondMs = answerMs - serviceMs;
    std::printf("regions from the answers, no browser: %d comments (%d pages of %d) in %.0f ms; the service's own "
                "answers %.0f ms (bare client, %.0f and %.0f); beyond them %.0f ms = %.2f ms per comment "
                "(goal < 5000 ms in all)\n",
                answerRows.count, kPages, kPerPage, answerMs, serviceMs, serviceBefore, serviceAfter, beyondMs,
                answerRows.count > 0 ? beyondMs / answerRows.count : 0.0);
    std::printf("  of it the engine alone, feeding no observer: %.0f ms beyond the service's answers; the window, its "
                "journal and run log the rest\n",
                bareMs - serviceMs);
    std::printf("  %d regions from labels, %d comments without a label left without a region; wrong rows %d\n",
                answerRows.fromAnswer, answerRows.empty, answerRows.wrong);
    if (profilePages > 0) {
        const double perComment = profileRows.count > 0 ? profileMs / profileRows.count : 0.0;
        std::printf("regions from profile pages: %d comments in %.0f ms (%.0f ms of it pauses) = %.0f ms per comment, "
                    "%.0f s for %d comments; wrong rows %d\n",
                    profileRows.count, profileMs, profilePausedMs, perComment, perComment * kComments / 1000,
                    kComments, profileRows.wrong);
        if (beyondMs > 0)
            std::printf("answer source against profile source for %d comments: %.0f times as fast\n", kComments,
                        perComment * kComments / answerMs);
    }
    if (browserId > 0) {
        kill(-browserId, SIGKILL);
        kill(browserId, SIGKILL);
    }
    const bool right = answerRows.count == kComments && answerRows.wrong == 0 &&
                       (profilePages == 0 || (profileRows.count == profilePages * kPerPage && profileRows.wrong == 0));
    return right && beyondMs < 5000 ? 0 : 1;
}
