#include "app/batch/BatchRun.h"

#include "app/engine/BrowserRegions.h"
#include "app/engine/CollectionRunLog.h"
#include "app/engine/CommentCollection.h"
#include "app/engine/SearchRunLog.h"
#include "app/engine/VideoSearch.h"
#include "app/workbook/CommentCsv.h"
#include "app/workbook/CommentWorkbook.h"
#include "app/workbook/ExportFilter.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>

namespace korvex::batch {

namespace {

std::unique_ptr<app::CommentRowWriter> WriterFor(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".csv")
        return std::make_unique<app::CommentCsv>();
    return std::make_unique<app::CommentWorkbook>();
}

// Collects the ids of the videos a search finds.
class FoundVideos : public engine::SearchObserver {
public:
    void VideoFound(const engine::FoundVideo& video, const engine::SearchFigures&) override { ids.push_back(video.id); }

    std::vector<std::string> ids;
};

// Writes every completed comment that passes the export filter into the output file, as the
// window's export would write its CommentList row.
class CommentRows : public engine::CollectionObserver {
public:
    CommentRows(app::CommentRowWriter& writer, const app::ExportFilter& filter, BatchOutcome& outcome)
        : writer_(writer), filter_(filter), outcome_(outcome)
    {
    }

    void CommentCompleted(const engine::Comment& comment, const engine::CollectionFigures&) override
    {
        ++outcome_.commentsRead;
        const std::vector<std::string> row = {std::to_string(outcome_.commentsRead), comment.nickname, comment.uid,
                                              comment.region, comment.secUid, comment.text, comment.time};
        if (filter_.Passes(row) && writer_.AddRow(row))
            ++outcome_.rowsWritten;
    }

private:
    app::CommentRowWriter& writer_;
    const app::ExportFilter& filter_;
    BatchOutcome& outcome_;
};

std::string BrowserFailureText(const devtools::BrowserStartReport& report, const std::string& chromePath, int port)
{
    using devtools::BrowserStartFailure;
    switch (report.failure) {
    case BrowserStartFailure::NoBrowserAtPath:
        return "未找到浏览器" + (chromePath.empty() ? std::string() : "：" + chromePath) +
               "；请用 --browser 指定浏览器程序";
    case BrowserStartFailure::NotStarted: return "浏览器无法启动：" + chromePath;
    case BrowserStartFailure::ExitedAtStart: return "浏览器启动后立即退出：" + chromePath;
    case BrowserStartFailure::PortNotDevTools:
        return "端口 " + std::to_string(port) +
               " 已被其他程序占用，它不是浏览器的调试端口；请关闭该程序，或在配置中更换 DevToolsPort";
    case BrowserStartFailure::NoPage: return "浏览器没有可用的页面";
    case BrowserStartFailure::None:
    case BrowserStartFailure::Stopped: break;
    }
    return "浏览器初始化失败：" + report.detail;
}

std::vector<std::string> BrowserArguments(const platform::AppConfig& config, bool showBrowser)
{
    std::vector<std::string> arguments = config.extraBrowserArguments;
    const bool headlessGiven = std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument.starts_with("--headless");
    });
    if (!showBrowser && !headlessGiven)
        arguments.push_back("--headless=new");
    return arguments;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    out.close();
    return !out.fail();
}

// Searches, and returns the ids of the videos found; the run's outcome takes the failures.
std::vector<std::string> Search(const BatchOptions& options, const platform::AppConfig& config,
                                BatchProgress& progress, BatchOutcome& outcome)
{
    progress.Searching();
    engine::SearchRunLog log(options.mode);
    FoundVideos found;
    engine::SearchFanOut observers({&progress.search, &log, &found});
    const engine::SearchEnd end =
        engine::VideoSearch({options.keywords, options.mode, options.videoPages}, config).Run(observers);
    outcome.videosFound = static_cast<long long>(found.ids.size());
    outcome.stopped = end.reason == engine::SearchEndReason::Stopped;
    for (const engine::LostPage& lost : end.lostPages)
        outcome.failures.push_back("搜索 " + engine::LostPageText(lost));
    if (end.reason == engine::SearchEndReason::NoPlace)
        outcome.failures.push_back("“" + end.keyword + "” 未查到相关关键词信息；其后的关键词没有搜索");
    if (!options.videoIdsOutput.empty() && !WriteLines(options.videoIdsOutput, found.ids)) {
        outcome.failures.push_back("无法写入 --video-ids-out 的文件：" + options.videoIdsOutput);
        platform::LogError("batch", "the found video ids could not be written to " + options.videoIdsOutput);
    }
    return found.ids;
}

void Collect(const BatchOptions& options, const std::vector<std::string>& videoIds, const platform::AppConfig& config,
             devtools::PageSession& browser, app::CommentRowWriter& writer, BatchProgress& progress,
             BatchOutcome& outcome)
{
    std::atomic<bool> browserGone{false};
    engine::BrowserRegions regions(browser, config.profilePageAddress, browserGone);
    const app::ExportFilter filter(
        [&] {
            std::string text;
            for (const std::string& keyword : options.exportKeywords)
                text += keyword + "\n";
            return text;
        }(),
        options.filterBy == FilterBy::Text, options.filterBy == FilterBy::Region);
    CommentRows rows(writer, filter, outcome);
    const auto count = static_cast<long long>(videoIds.size());
    for (long long i = 0; i < count && !platform::StopRequested(); ++i) {
        const std::string& videoId = videoIds[static_cast<std::size_t>(i)];
        progress.Collecting(i + 1, count);
        engine::CollectionRunLog log;
        engine::CollectionFanOut observers({&progress.collection, &log, &rows});
        const engine::CollectionEnd end =
            engine::CommentCollection({videoId, options.commentPages}, config, regions).Run(observers);
        if (end.reason == engine::CollectionEndReason::Failed)
            outcome.failures.push_back(engine::CollectionFailureText(videoId, end));
        outcome.stopped = outcome.stopped || end.reason == engine::CollectionEndReason::Stopped;
    }
    if (browserGone)
        outcome.failures.push_back("浏览器中途关闭或无响应：之后的评论没有查询地区");
}

}  // namespace

BatchOutcome RunBatch(const BatchOptions& options, BatchProgress& progress)
{
    BatchOutcome outcome;
    const platform::AppConfig config = platform::LoadAppConfig();
    const bool collects = options.commentPages > 0;

    // The output is opened first: a folder that cannot be written is told before hours of work.
    std::unique_ptr<app::CommentRowWriter> writer;
    if (collects) {
        writer = WriterFor(options.output);
        if (!writer->Open(options.output)) {
            outcome.failures.push_back("无法写入输出文件：" + options.output);
            return outcome;
        }
    }

    devtools::PageSession browser;
    if (collects) {
        progress.StartingBrowser();
        const std::string chromePath = options.browserPath.empty() ? devtools::FindChromePath() : options.browserPath;
        devtools::BrowserStartReport report;
        const int processId =
            devtools::InitialiseBrowser(browser, chromePath, config.devToolsPort, platform::RunDirectory(),
                                        BrowserArguments(config, options.showBrowser), &report);
        if (processId == 0) {
            writer->Discard();
            outcome.stopped = report.failure == devtools::BrowserStartFailure::Stopped;
            if (!outcome.stopped)
                outcome.failures.push_back(BrowserFailureText(report, chromePath, config.devToolsPort));
            return outcome;
        }
    }

    std::vector<std::string> videoIds = options.videoIds;
    if (options.searches)
        videoIds = Search(options, config, progress, outcome);
    if (collects && !outcome.stopped)
        Collect(options, videoIds, config, browser, *writer, progress, outcome);

    if (writer) {
        outcome.outputWritten = writer->Close();
        if (!outcome.outputWritten) {
            outcome.failures.push_back("无法写入输出文件：" + options.output);
            platform::LogError("batch", "the comments could not be written to " + options.output);
        }
    }
    return outcome;
}

}  // namespace korvex::batch
