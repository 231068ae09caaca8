#include "app/batch/BatchRun.h"

#include "app/batch/BatchBrowser.h"
#include "app/batch/BatchResume.h"
#include "app/WindowTexts.h"
#include "app/engine/BrowserRegions.h"
#include "app/engine/CachedRegions.h"
#include "app/engine/CollectionJournal.h"
#include "app/engine/CollectionRunLog.h"
#include "app/engine/CommentCollection.h"
#include "app/engine/RegionNotice.h"
#include "app/engine/SearchJournal.h"
#include "app/engine/SearchRunLog.h"
#include "app/engine/VideoSearch.h"
#include "app/journal/Journal.h"
#include "app/stats/CommentTally.h"
#include "app/workbook/CommentRowWriter.h"
#include "app/workbook/ExportFilter.h"
#include "app/workbook/RegionSummaryCsv.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/session/BrowserStartup.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/ProgramFolders.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace korvex::batch {

namespace {

// Collects the ids of the videos a search finds, after those found before the run was cut, and
// writes them to the journal as the window's list rows would be. A video found before is not taken
// again: a search carried on goes over the pages of its cut keyword once more.
class FoundVideos : public engine::SearchObserver {
public:
    FoundVideos(journal::Journal* journal, std::vector<std::string> foundBefore)
        : ids(std::move(foundBefore)), journal_(journal), known_(ids.begin(), ids.end())
    {
    }

    void VideoFound(const engine::FoundVideo& video, const engine::SearchFigures&) override
    {
        if (!known_.insert(video.id).second)
            return;
        ids.push_back(video.id);
        if (video.commentCount)
            shownComments[video.id] = *video.commentCount;
        if (journal_)
            journal_->AddVideo({video.id, video.description, app::kSearchedStatus, video.time, video.commentCount});
    }

    std::vector<std::string> ids;
    std::unordered_map<std::string, long long> shownComments;  // by video id, where the answer gave one

private:
    journal::Journal* journal_;
    std::unordered_set<std::string> known_;
};

// Writes every completed comment that passes the export filter into the output file, as the
// window's export would write its CommentList row. With `holding`, the comments are kept until
// Flush, so that failed regions can be looked up again before the file is written.
class CommentRows : public engine::CollectionObserver {
public:
    CommentRows(app::CommentRowWriter& writer, const app::ExportFilter& filter, stats::CommentTally& tally,
                BatchOutcome& outcome, bool holding)
        : writer_(writer), filter_(filter), tally_(tally), outcome_(outcome), holding_(holding)
    {
    }

    void CollectionStarted(const std::string& videoId, const engine::CollectionFigures&) override
    {
        videoId_ = videoId;
    }

    void CommentCompleted(const engine::Comment& comment, const engine::CollectionFigures&) override
    {
        ++outcome_.commentsRead;
        Add(videoId_, comment);
    }

    void RegionsFailing(const engine::RegionAnswer& lastFailure, const engine::CollectionFigures&) override
    {
        outcome_.notices.push_back(engine::RegionsFailingText(videoId_, lastFailure));
    }

    // A comment numbered after the ones before it, restored or read.
    void Add(const std::string& videoId, const engine::Comment& comment)
    {
        if (holding_)
            held_.push_back({videoId, comment});
        else
            Write(comment, videoId);
    }

    // Looks every held comment's failed region up once more (stopping at a stop), records what
    // it finds in the journal, then writes the held comments in their order.
    void RetryFailedRegions(engine::RegionSource& regions, journal::Journal* journal, const engine::Pacing& pacing)
    {
        long long retried = 0;
        long long filled = 0;
        for (auto& [videoId, comment] : held_) {
            if (comment.regionOutcome != engine::RegionOutcome::Failed || comment.secUid.empty())
                continue;
            if (platform::StopRequested())
                break;
            if (retried++ > 0)
                platform::Pause(pacing.afterComment.count());
            const engine::RegionAnswer answer = regions.LookUp(comment.secUid);
            // A lookup skipped (no browser) leaves the region as unknown as it was.
            if (answer.Failed() || !answer.lookedUp)
                continue;
            ++filled;
            comment.region = answer.region;
            comment.regionOutcome = engine::OutcomeOf(answer);
            if (journal)
                journal->UpdateRegion(videoId, engine::CommentIdentity(comment), comment.region,
                                      engine::RegionOutcomeText(comment.regionOutcome));
        }
        if (journal)
            journal->Commit();
        if (retried > 0)
            platform::LogInfo("batch", "failed regions looked up again: " + std::to_string(filled) + " of " +
                                           std::to_string(retried) + " read");
    }

    // Writes what was held; the comments whose region is still unknown are counted for the user.
    void Flush()
    {
        for (const auto& [videoId, comment] : held_)
            Write(comment, videoId);
        held_.clear();
    }

    long long FailedRegions() const { return failedRegions_; }

private:
    // A comment of video `videoId` numbered after the ones before it, restored or read.
    void Write(const engine::Comment& comment, const std::string& videoId)
    {
        ++number_;
        failedRegions_ += comment.regionOutcome == engine::RegionOutcome::Failed ? 1 : 0;
        const std::vector<std::string> row = {std::to_string(number_), comment.nickname, comment.uid, comment.region,
                                              comment.secUid,           comment.text,     comment.time, videoId};
        if (filter_.Passes(row) && writer_.AddRow(row)) {
            ++outcome_.rowsWritten;
            tally_.Add(comment.region, comment.time, comment.regionOutcome == engine::RegionOutcome::Failed);
        }
    }

    long long number_ = 0;
    long long failedRegions_ = 0;
    app::CommentRowWriter& writer_;
    const app::ExportFilter& filter_;
    stats::CommentTally& tally_;
    BatchOutcome& outcome_;
    bool holding_;
    std::string videoId_;
    std::vector<std::pair<std::string, engine::Comment>> held_;
};

// Adds up the regions the collections found and where from, and what they read beside what their
// videos show, for the summary.
class Completeness : public engine::CollectionObserver {
public:
    explicit Completeness(BatchOutcome& outcome) : outcome_(outcome) {}

    void CollectionEnded(const engine::CollectionEnd&, const engine::CollectionFigures& figures) override
    {
        engine::CollectionFigures& regions = outcome_.regions;
        regions.regionsLookedUp += figures.regionsLookedUp;
        regions.regionsFound += figures.regionsFound;
        regions.regionsFromAnswer += figures.regionsFromAnswer;
        regions.regionsFromPage += figures.regionsFromPage;
        regions.regionsFromCache += figures.regionsFromCache;
        regions.regionsFailed += figures.regionsFailed;
        if (!figures.shownComments)
            return;
        ++outcome_.videosWithShownComments;
        outcome_.commentsOfShownVideos += figures.comments;
        outcome_.shownComments += *figures.shownComments;
    }

private:
    BatchOutcome& outcome_;
};

// A journal problem is told, but the run goes on without the journal. Called on the run's thread.
engine::JournalProblemSink NoticeTeller(BatchOutcome& outcome)
{
    return [&outcome](const std::string& problem) { outcome.notices.push_back(problem); };
}

std::unique_ptr<journal::Journal> OpenJournal(BatchOutcome& outcome)
{
    std::error_code ignored;
    std::filesystem::create_directories(journal::ProgramJournalFile().parent_path(), ignored);
    journal::JournalOpening opening = journal::Journal::Open(journal::ProgramJournalFile(), engine::SystemEpochSeconds());
    if (!opening.problem.empty())
        outcome.notices.push_back(opening.problem);
    return std::move(opening.journal);
}

// --resume: what the cut run was asked and what it has left, its comments taken into this run.
// A run of the window's (the journal keeps no batch for it) has only its cut collections to carry
// on, and writes where --out says.
bool Restore(journal::Journal* journal, const BatchOptions& given, BatchOptions& options, BatchWork& work,
             std::vector<CollectionJob>& cutJobs, BatchOutcome& outcome)
{
    if (!journal) {
        outcome.failures.push_back("采集记录不可用，无法继续上次的运行");
        return false;
    }
    journal::RestorableSession restorable = journal->Restorable();
    if (restorable.Empty() && !restorable.batch) {
        outcome.failures.push_back("没有可以恢复的采集：上次运行已正常结束");
        return false;
    }
    if (!restorable.batch && given.output.empty()) {
        outcome.failures.push_back("上次中断的是窗口里的采集，请用 --out 指定输出文件（.xlsx 或 .csv）");
        return false;
    }
    if (!journal->AdoptRestorable() || (restorable.batch && !journal->ContinueBatch(restorable.batch->id)) ||
        !journal->Commit()) {
        outcome.failures.push_back("采集记录无法写入，无法继续上次的运行");
        return false;
    }
    outcome.commentsRestored = static_cast<long long>(restorable.comments.size());
    if (restorable.batch) {
        options = OptionsOfRecord(*restorable.batch, given);
        work = WorkLeft(*restorable.batch, restorable);
        platform::LogInfo("batch", "carrying on the cut run: " + std::to_string(work.keywords.size()) +
                                       " keywords left to search, " + std::to_string(work.videosFound.size()) +
                                       " videos found before");
        return true;
    }
    for (const engine::CutCollection& cut : engine::CutCollections(restorable)) {
        platform::LogInfo("batch", "carrying on the cut collection of video " + cut.videoId + " at page " +
                                       std::to_string(cut.pagesDone + 1) + " of " + std::to_string(cut.pagesAsked));
        cutJobs.push_back({engine::ResumeInputs(cut), cut.runId});
    }
    work.comments = std::move(restorable.comments);
    return true;
}

// "继续上次的运行：还剩 2 个关键词、3 个视频": what a carried-on run has left, as far as it is known
// before its search.
std::string CarriedOnText(const BatchOptions& options, const BatchWork& work, std::size_t videosLeft)
{
    std::string left;
    if (options.searches && !work.keywords.empty())
        left = std::to_string(work.keywords.size()) + " 个关键词";
    if (options.commentPages > 0 && (videosLeft > 0 || left.empty()))
        left += (left.empty() ? "" : "、") + std::to_string(videosLeft) + " 个视频";
    return "继续上次的运行：还剩 " + left;
}

// Each video once, as the window's list holds it once: an id the file gives twice is collected once.
void KeepFirstOfEach(std::vector<std::string>& videoIds)
{
    std::unordered_set<std::string> listed;
    std::erase_if(videoIds, [&](const std::string& videoId) { return !listed.insert(videoId).second; });
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    out.close();
    return !out.fail();
}

// Searches the keywords left, and returns the ids of the videos found, each once, those found before
// the run was cut first; the run's outcome takes the failures and `shownComments` the comment counts
// the answers showed.
std::vector<std::string> Search(const BatchOptions& options, const BatchWork& work, const platform::AppConfig& config,
                                journal::Journal* journal, BatchProgress& progress, BatchOutcome& outcome,
                                std::unordered_map<std::string, long long>& shownComments)
{
    FoundVideos found(journal, work.videosFound);
    engine::SearchEnd end;
    if (!work.keywords.empty()) {
        progress.Searching();
        engine::SearchRunLog log(options.mode);
        engine::SearchJournal searchJournal(journal, options.mode, options.videoPages, NoticeTeller(outcome));
        engine::SearchFanOut observers({&progress.search, &log, &searchJournal, &found});
        end = engine::VideoSearch({work.keywords, options.mode, options.videoPages}, config).Run(observers);
    }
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
    shownComments = std::move(found.shownComments);
    return found.ids;
}

void Collect(const BatchOptions& options, const std::vector<CollectionJob>& jobs,
             const std::vector<journal::CommentRecord>& restored, const platform::AppConfig& config,
             journal::Journal* journal, devtools::PageSession* browser, app::CommentRowWriter& writer,
             stats::CommentTally& tally, BatchProgress& progress, BatchOutcome& outcome)
{
    std::atomic<bool> browserGone{false};
    std::optional<engine::BrowserRegions> browserRegions;
    engine::NoLookups noBrowser;
    if (browser)
        browserRegions.emplace(*browser, config.profilePageAddress, config.regionSelector, browserGone);
    engine::RegionSource& lookups = browserRegions ? static_cast<engine::RegionSource&>(*browserRegions) : noBrowser;
    engine::CachedRegions regions(lookups, journal, engine::RegionCacheSeconds(config));
    const app::ExportFilter filter(
        [&] {
            std::string text;
            for (const std::string& keyword : options.exportKeywords)
                text += keyword + "\n";
            return text;
        }(),
        options.filterBy == FilterBy::Text, options.filterBy == FilterBy::Region);
    CommentRows rows(writer, filter, tally, outcome, options.retryFailedRegions);
    Completeness completeness(outcome);
    for (const journal::CommentRecord& comment : restored)
        rows.Add(comment.videoId, {comment.nickname, comment.uid, comment.region, comment.secUid, comment.text,
                                   comment.time, comment.cid, comment.createTime,
                                   engine::RegionOutcomeOf(comment.regionOutcome)});
    const auto count = static_cast<long long>(jobs.size());
    for (long long i = 0; i < count && !platform::StopRequested(); ++i) {
        const CollectionJob& job = jobs[static_cast<std::size_t>(i)];
        const std::string& videoId = job.inputs.videoId;
        progress.Collecting(i + 1, count);
        engine::CollectionRunLog log;
        engine::CollectionJournal collectionJournal(journal, videoId, job.inputs.pages, job.resumedRun,
                                                    NoticeTeller(outcome));
        engine::CollectionFanOut observers({&progress.collection, &log, &collectionJournal, &rows, &completeness});
        const engine::CollectionEnd end = engine::CommentCollection(job.inputs, config, regions).Run(observers);
        if (end.reason == engine::CollectionEndReason::Failed)
            outcome.failures.push_back(engine::CollectionFailureText(videoId, end));
        outcome.stopped = outcome.stopped || end.reason == engine::CollectionEndReason::Stopped;
    }
    if (options.retryFailedRegions)
        rows.RetryFailedRegions(regions, journal, engine::Pacing{});
    rows.Flush();
    if (browserGone)
        outcome.failures.push_back("浏览器中途关闭或无响应：之后的评论没有查询地区");
    if (rows.FailedRegions() > 0)
        outcome.failures.push_back(std::to_string(rows.FailedRegions()) +
                                   " 条评论的地区查询失败（原因见运行日志），可用 --retry-failed-regions 重新查询");
}

void WriteRegionSummary(const std::string& path, BatchOutcome& outcome)
{
    if (path.empty() || app::WriteRegionSummaryCsv(path, outcome.regionTable))
        return;
    outcome.failures.push_back("无法写入 --region-summary 的文件：" + path);
    platform::LogError("batch", "the region table could not be written to " + path);
}

}  // namespace

BatchOutcome RunBatch(const BatchOptions& given, BatchProgress& progress)
{
    BatchOutcome outcome;
    platform::AppConfig config = platform::LoadAppConfig();
    if (given.regionSource)
        config.regionSource = *given.regionSource;
    BatchOptions options = given;
    KeepFirstOfEach(options.videoIds);
    BatchWork work;
    std::vector<CollectionJob> cutJobs;
    std::unique_ptr<app::CommentRowWriter> writer;
    const auto openOutput = [&] {
        if (options.commentPages <= 0)
            return true;
        writer = app::WriterForPath(options.output);
        if (writer->Open(options.output))
            return true;
        outcome.failures.push_back("无法写入输出文件：" + options.output);
        return false;
    };

    // A new run opens its output first: a folder that cannot be written is told before hours of
    // work. A carried-on one learns its output from the journal; once it has taken the cut run into
    // its session, a run that ends before its work leaves that session open, to be carried on again.
    std::unique_ptr<journal::Journal> journal;
    if (given.resume) {
        journal = OpenJournal(outcome);
        if (!Restore(journal.get(), given, options, work, cutJobs, outcome) || !openOutput())
            return outcome;
    } else {
        if (!openOutput())
            return outcome;
        journal = OpenJournal(outcome);
        work.keywords = options.keywords;
        if (journal && journal->BeginBatch(RecordOfOptions(options))) {
            // As the window's import makes its rows, so that the window can restore a cut run of a batch.
            for (std::size_t i = 0; i < options.videoIds.size(); ++i)
                journal->AddVideo({options.videoIds[i], std::to_string(i + 1), app::kImportedStatus, {}});
            journal->Commit();
        }
        if (journal)
            if (std::string problem = journal->TakeProblem(); !problem.empty())
                outcome.notices.push_back(problem);
    }
    outcome.ran = options;
    if (options.resume) {
        const std::size_t videosLeft =
            options.searches ? CollectionJobs(work.videosFound, options.commentPages, work).size()
                             : cutJobs.size() + CollectionJobs(options.videoIds, options.commentPages, work).size();
        outcome.carriedOn = CarriedOnText(options, work, videosLeft);
    }

    devtools::PageSession browser;
    const bool collects = options.commentPages > 0;
    bool withBrowser = false;
    if (collects) {
        progress.StartingBrowser();
        const std::string chromePath = options.browserPath.empty() ? devtools::FindChromePath() : options.browserPath;
        devtools::BrowserStartReport report;
        const int processId =
            devtools::InitialiseBrowser(browser, chromePath, config.devToolsPort, platform::Folders().base,
                                        BrowserArguments(config, options.showBrowser), &report);
        withBrowser = processId != 0;
        const bool answers = config.regionSource == platform::RegionSourceSetting::Answer;
        if (!withBrowser && (!answers || report.failure == devtools::BrowserStartFailure::Stopped)) {
            writer->Discard();
            outcome.stopped = report.failure == devtools::BrowserStartFailure::Stopped;
            if (!outcome.stopped)
                outcome.failures.push_back(BrowserFailureText(report, chromePath, config.devToolsPort));
            return outcome;
        }
        // The answers' labels still give most regions; only the comments without one go without.
        if (!withBrowser) {
            const std::string failure = BrowserFailureText(report, chromePath, config.devToolsPort);
            platform::LogWarning("batch", "collecting without the browser: " + failure);
            outcome.notices.push_back(failure + "；没有 IP 属地的评论不查询地区");
        }
    }

    std::unordered_map<std::string, long long> shownComments;
    const std::vector<std::string> videoIds =
        options.searches ? Search(options, work, config, journal.get(), progress, outcome, shownComments)
                         : options.videoIds;
    std::vector<CollectionJob> jobs = std::move(cutJobs);
    for (CollectionJob& job : CollectionJobs(videoIds, options.commentPages, work)) {
        if (const auto shown = shownComments.find(job.inputs.videoId); shown != shownComments.end())
            job.inputs.shownComments = shown->second;
        jobs.push_back(std::move(job));
    }
    stats::CommentTally tally;
    if (collects && !outcome.stopped)
        Collect(options, jobs, work.comments, config, journal.get(), withBrowser ? &browser : nullptr, *writer,
                tally, progress, outcome);
    // The browser keeps running for the next run; the tab this run opened is of no use to it.
    if (withBrowser)
        if (std::optional<devtools::PageSession::Lease> lease = browser.Acquire())
            devtools::CloseOwnPages(*lease);
    if (journal && !journal->CloseCleanly())
        outcome.notices.push_back(journal->TakeProblem());

    if (writer) {
        outcome.outputWritten = (!options.summarySheet || writer->AddSummary(tally)) && writer->Close();
        if (!outcome.outputWritten) {
            outcome.failures.push_back("无法写入输出文件：" + options.output);
            platform::LogError("batch", "the comments could not be written to " + options.output);
        }
        outcome.regionTable = tally.regions.Table();
        WriteRegionSummary(options.regionSummaryOutput, outcome);
    }
    return outcome;
}

}  // namespace korvex::batch
