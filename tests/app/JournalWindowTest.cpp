#include "WorkflowFixture.h"
#include "app/CommentCollection.h"
#include "app/JournalRestore.h"
#include "app/ReportList.h"
#include "app/engine/CollectionEvents.h"
#include "app/engine/ProgressText.h"
#include "app/journal/Journal.h"
#include "tests/support/BrowserOnPort.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

using korvex::journal::CommentRecord;
using korvex::journal::Journal;
using korvex::sampleservice::SampleComment;
using korvex::test::PumpUntil;
using korvex::test::Utf8;

namespace {

const int kPort = korvex::test::UnusedPort();

// A comment of the sample as the journal of a run that collected it holds it.
CommentRecord Recorded(const std::string& videoId, const SampleComment& comment)
{
    CommentRecord record;
    record.videoId = videoId;
    record.cid = comment.cid.value_or("");
    if (comment.hasUser) {
        record.nickname = comment.nickname.value_or("");
        record.uid = comment.uid.value_or("");
        record.secUid = comment.secUid.value_or("");
    }
    record.region = korvex::sampleservice::RegionFor(record.secUid);
    record.text = comment.text.value_or("");
    record.createTime = comment.createTime.value_or(0);
    return record;
}

// Regions at once, without a browser, for the tests that are about the journal alone.
class NoRegions : public korvex::engine::RegionSource {
public:
    korvex::engine::RegionAnswer LookUp(const std::string&) override { return {}; }
};

}  // namespace

// The window with the program's journal in its run directory: what a start after a crash offers,
// what a cut collection does when it is carried on, and what the user is told when the journal
// cannot be used.
class JournalWindowTest : public korvex::test::WorkflowFixture {
protected:
    void SetUp() override
    {
        WorkflowFixture::SetUp();
        auto settings = service.Settings();
        settings.commentsPerPage = 3;
        service.SetSettings(settings);
        journalFile = korvex::journal::ProgramJournalFile();
        std::filesystem::create_directories(journalFile.parent_path());
    }

    void TearDown() override
    {
        WorkflowFixture::TearDown();
        if (browserStarted) {
            korvex::test::EndBrowserOnPort(kPort);
            unsetenv("KORVEX_BROWSER_ARGS");
            unsetenv("KORVEX_DEVTOOLS_PORT");
        }
    }

    // A headless browser through "1 初始化浏览器", on the test's own port.
    void StartBrowser()
    {
        korvex::test::EndBrowserOnPort(kPort);
        setenv("KORVEX_DEVTOOLS_PORT", std::to_string(kPort).c_str(), 1);
        setenv("KORVEX_BROWSER_ARGS",
               "--headless=new --disable-gpu --disable-background-networking --disable-component-update --disable-sync", 1);
        browserStarted = true;
        Find<QLineEdit>("编辑框_谷歌浏览器")->setText(QStringLiteral("/usr/bin/chromium"));
        ASSERT_TRUE(ClickAndWait("按钮1"));
        ASSERT_TRUE(state.browserReady);
    }

    // What a run killed in the middle of video 7102's second page leaves: two video rows, the run
    // with one page of three done, and four comments, the fourth committed with something else.
    void LeaveACutRun()
    {
        std::unique_ptr<Journal> journal = Journal::Open(journalFile, 1000).journal;
        ASSERT_TRUE(journal);
        journal->AddVideo({"7101", "1", "导入完成", ""});
        journal->AddVideo({"7102", "2", "采集中...", ""});
        const auto run = journal->BeginRun({0, "comments", "7102", "pages=3", 0, {}, false, {}}, 1000);
        ASSERT_TRUE(run);
        const auto comments = korvex::sampleservice::VideoComments("7102");
        for (int i = 0; i < 3; ++i)
            journal->AddComment(Recorded("7102", comments[i]));
        journal->RecordPage(*run, 1, "3");
        journal->AddComment(Recorded("7102", comments[3]));
        ASSERT_TRUE(journal->Commit());
        // Dropped without a clean close: the next start finds the session cut.
    }

    // Opened again, the journal before is dropped as a crash would leave it.
    void OpenJournal() { state.journal.Open(journalFile); }

    // A collection of one page of video 7201 through the window's worker, with no pauses.
    void CollectOnePage()
    {
        auto* videos = window->VideoList();
        const int row = videos->InsertRow({"1", "", "7201", "导入完成", ""});
        NoRegions regions;
        korvex::engine::Pacing fast{std::chrono::milliseconds(0), std::chrono::milliseconds(0), {}};
        const korvex::app::CollectionTarget target{videos->RowKey(row), "7201", std::nullopt};
        const korvex::platform::WorkerHandle worker = korvex::platform::StartWorker(
            [&] { korvex::app::CommentWorker(*window, target, 1, regions, fast); });
        ASSERT_TRUE(korvex::test::WaitForWorker(worker));
    }

    std::vector<std::string> CommentCursors(const std::string& videoId)
    {
        std::vector<std::string> cursors;
        for (const auto& request : service.Requests())
            if (request.path == "/api.php" && request.query.count("aweme_id") && request.query.at("aweme_id") == videoId)
                cursors.push_back(request.query.at("cursor"));
        return cursors;
    }

    std::filesystem::path journalFile;
    bool browserStarted = false;
};

// The rows come back once, the cut video says so, and a double-click carries its collection on at
// the saved cursor without showing a comment twice.
TEST_F(JournalWindowTest, ACutRunIsRestoredAndItsCollectionCarriedOnWhereItWasCut)
{
    LeaveACutRun();
    OpenJournal();
    dialogs.answers = {korvex::platform::MessageAnswer::Ok};
    korvex::app::OfferRestore(*window);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("检测到上次未正常结束的采集，是否恢复？"));

    auto* videos = window->VideoList();
    auto* comments = window->CommentList();
    ASSERT_EQ(videos->RowCount(), 2);
    EXPECT_EQ(videos->Cell(0, 2), "7101");
    EXPECT_EQ(videos->Cell(0, 3), Utf8("导入完成"));
    EXPECT_EQ(videos->Cell(1, 3), Utf8("评论采集中断"));
    ASSERT_EQ(comments->RowCount(), 4);
    const auto sample = korvex::sampleservice::VideoComments("7102");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(comments->Cell(i, 0), QString::number(i + 1));
        EXPECT_EQ(comments->CellText(i, 5), sample[static_cast<std::size_t>(i)].text.value_or("")) << i;
    }

    StartBrowser();
    korvex::app::RequestCommentCollection(*window, 1);
    ASSERT_TRUE(PumpUntil([&] { return videos->Cell(1, 3) == Utf8("评论采集完成"); }, std::chrono::seconds(120)));
    EXPECT_EQ(CommentCursors("7102"), (std::vector<std::string>{"3", "6"}));
    ASSERT_EQ(comments->RowCount(), 9);
    for (int i = 0; i < 9; ++i) {
        const SampleComment& comment = sample[static_cast<std::size_t>(i)];
        EXPECT_EQ(comments->CellText(i, 2), comment.hasUser ? comment.uid.value_or("") : "") << i;
        EXPECT_EQ(comments->CellText(i, 5), comment.text.value_or("")) << i;
        // Restored or read, a row keeps its own video's id for the export.
        EXPECT_EQ(comments->CellText(i, 7), "7102") << i;
    }
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // Carried on once: the next double-click collects the video anew.
    EXPECT_FALSE(state.journal.TakeCut(videos->RowKey(1)));
}

TEST_F(JournalWindowTest, ADeclinedRestoreLeavesTheListsEmptyAndIsNotOfferedAgain)
{
    LeaveACutRun();
    OpenJournal();
    dialogs.answers = {korvex::platform::MessageAnswer::Cancel};
    korvex::app::OfferRestore(*window);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
    EXPECT_EQ(window->CommentList()->RowCount(), 0);

    state.journal.CloseCleanly();
    OpenJournal();
    korvex::app::OfferRestore(*window);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Rows that were cleared stay in the file but are not offered: the user had let them go.
TEST_F(JournalWindowTest, ClearedListsAreNotRestored)
{
    OpenJournal();
    CollectOnePage();
    ASSERT_EQ(window->CommentList()->RowCount(), 3);
    dialogs.answers = {korvex::platform::MessageAnswer::Ok};
    QTest::mouseClick(Find<QPushButton>("按钮5"), Qt::LeftButton);
    ASSERT_EQ(window->CommentList()->RowCount(), 0);
    const std::size_t asked = dialogs.messages.size();
    OpenJournal();
    korvex::app::OfferRestore(*window);
    EXPECT_EQ(window->CommentList()->RowCount(), 0);
    EXPECT_EQ(dialogs.messages.size(), asked) << "nothing is left to restore";
}

// However the journal fails, the user is told once and the collection fills the window all the same.
TEST_F(JournalWindowTest, AJournalThatCannotBeUsedIsToldOnceAndTheCollectionGoesOn)
{
    enum class Trouble { SecondInstance, DamagedFile, ReadOnlyFolder };
    for (const Trouble trouble : {Trouble::SecondInstance, Trouble::DamagedFile, Trouble::ReadOnlyFolder}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        std::filesystem::remove_all(journalFile.parent_path());
        std::filesystem::create_directories(journalFile.parent_path());
        std::unique_ptr<Journal> firstInstance;
        bool mounted = false;
        switch (trouble) {
        case Trouble::SecondInstance:
            firstInstance = Journal::Open(journalFile, 1000).journal;
            ASSERT_TRUE(firstInstance);
            break;
        case Trouble::DamagedFile:
            std::ofstream(journalFile, std::ios::binary) << std::string(8192, 'x');
            break;
        case Trouble::ReadOnlyFolder:
            // The superuser writes through a folder's mode bits; a read-only mount stops it too.
            if (geteuid() == 0) {
                mounted = mount("korvex-test", journalFile.parent_path().c_str(), "tmpfs", MS_RDONLY, nullptr) == 0;
                if (!mounted)
                    GTEST_SKIP() << "no read-only folder can be made here";
            } else {
                ASSERT_EQ(chmod(journalFile.parent_path().c_str(), 0555), 0);
            }
            break;
        }
        dialogs.messages.clear();
        window->CommentList()->DeleteAllRows();
        OpenJournal();
        korvex::app::OfferRestore(*window);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(Utf8("采集记录"))) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(state.journal.Get(), nullptr);

        CollectOnePage();
        EXPECT_EQ(window->CommentList()->RowCount(), 3);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.messages.size(), 1u);

        if (mounted)
            umount(journalFile.parent_path().c_str());
        chmod(journalFile.parent_path().c_str(), 0755);
    }
}

// Closing asks while collected comments have not been exported; cancelled, the window stays.
TEST_F(JournalWindowTest, ClosingWithCommentsNotExportedAsksFirst)
{
    CollectOnePage();
    window->show();
    dialogs.answers = {korvex::platform::MessageAnswer::Cancel};
    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("评论列表中还有未导出的评论，确定要关闭吗？"));
    EXPECT_TRUE(window->isVisible());

    dialogs.fileToSave = runDirectory.filePath("comments.xlsx");
    ASSERT_TRUE(ClickAndWait("按钮4"));
    dialogs.messages.clear();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.messages.size(), 0u) << "exported: nothing to ask";

    OpenWindow();
    window->CommentList()->InsertRow({"1", "n"});
    state.journal.CommentListCleared();
    window->CommentList()->DeleteAllRows();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.messages.size(), 0u) << "cleared: nothing to ask";
}

// A cut collection queued behind another and then stopped with the queue stays to be carried on.
TEST_F(JournalWindowTest, ACutCollectionStoppedWhileQueuedCanStillBeCarriedOn)
{
    LeaveACutRun();
    OpenJournal();
    korvex::app::OfferRestore(*window);
    auto* videos = window->VideoList();
    ASSERT_EQ(videos->Cell(1, 3), Utf8("评论采集中断"));

    // As while video 7101's collection runs.
    state.collectionRunning = true;
    state.collectingRow = 0;
    state.collectingKey = videos->RowKey(0);
    korvex::app::RequestCommentCollection(*window, 1);
    EXPECT_EQ(videos->Cell(1, 3), Utf8("排队中..."));
    korvex::app::StopCommentCollection(*window);

    EXPECT_EQ(videos->Cell(1, 3), Utf8("评论采集中断"));
    const auto cut = state.journal.TakeCut(videos->RowKey(1));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pagesDone, 1);
    EXPECT_EQ(cut->nextCursor, "3");
}

// The service gives its first page again as its second, with ids written as numbers in one run and
// as texts in the other: the list and the journal hold each comment once, digit for digit, and the
// status line ends beside the comment count the video showed.
TEST_F(JournalWindowTest, TheListAndTheJournalHoldEachCommentOnceDigitForDigit)
{
    for (const auto shape : {korvex::sampleservice::AnswerShape::Repeat, korvex::sampleservice::AnswerShape::Numbers}) {
        SCOPED_TRACE(korvex::sampleservice::AnswerShapeName(shape));
        window->CommentList()->DeleteAllRows();
        auto settings = service.Settings();
        settings.shape = shape;
        service.SetSettings(settings);
        OpenJournal();
        auto* videos = window->VideoList();
        const int row = videos->InsertRow({"1", "", "7203", "采集完成", ""});
        NoRegions regions;
        korvex::engine::Pacing fast{std::chrono::milliseconds(0), std::chrono::milliseconds(0), {}};
        const korvex::app::CollectionTarget target{videos->RowKey(row), "7203", std::nullopt, 2416};
        const korvex::platform::WorkerHandle worker = korvex::platform::StartWorker(
            [&] { korvex::app::CommentWorker(*window, target, 3, regions, fast); });
        ASSERT_TRUE(korvex::test::WaitForWorker(worker));

        // Page 2 repeats page 1 in the one shape; pages 1 to 3 are 9 comments in the other.
        const auto sample = korvex::sampleservice::VideoComments("7203");
        const std::vector<std::size_t> expected = shape == korvex::sampleservice::AnswerShape::Repeat
                                                      ? std::vector<std::size_t>{0, 1, 2, 6, 7, 8}
                                                      : std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8};
        auto* comments = window->CommentList();
        ASSERT_EQ(comments->RowCount(), static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const SampleComment& comment = sample[expected[i]];
            EXPECT_EQ(comments->CellText(static_cast<int>(i), 2), comment.hasUser ? comment.uid.value_or("") : "") << i;
        }
        const std::string line = korvex::engine::CollectionLine(state.collectionProgress.Take(std::chrono::steady_clock::now()));
        EXPECT_NE(line.find("评论 " + std::to_string(expected.size()) + " / 视频显示 2416"), std::string::npos) << line;

        // Opened again as after a crash: the journal offers exactly the rows the list showed.
        OpenJournal();
        const korvex::journal::RestorableSession restorable = state.journal.Get()->Restorable();
        ASSERT_EQ(restorable.comments.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(restorable.comments[i].cid, sample[expected[i]].cid.value_or("")) << i;
            EXPECT_EQ(restorable.comments[i].uid, comments->CellText(static_cast<int>(i), 2)) << i;
        }
        state.journal.CloseCleanly();
    }
}
