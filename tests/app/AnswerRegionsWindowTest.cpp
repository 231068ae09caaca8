// The window with RegionSource "answer": a collection starts without the browser (the comments
// without a label keep no region), and with one the browser is asked only for those comments.
// "profile" still wants the browser first. The status line says where the regions came from.
#include "WorkflowFixture.h"
#include "app/ProgressStatusLine.h"
#include "app/ReportList.h"
#include "tests/support/BrowserOnPort.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using korvex::sampleservice::RecordedRequest;
using korvex::sampleservice::SampleComment;
using korvex::test::PumpUntil;
using korvex::test::Utf8;

namespace {

// One port for all tests here: SetUp hands it to the program through the environment, and
// StartBrowser and TearDown use it to find the browser they have to end.
const int kPort = korvex::test::UnusedPort();

// A missing label and an empty one both come back as empty text, so the tests treat them alike.
std::string Label(const SampleComment& comment)
{
    return comment.ipLabel.value_or("");
}

// Empty when the comment has no user or the user has no sec_uid; the comment list is expected to
// show the same empty cell.
std::string SecUid(const SampleComment& comment)
{
    return comment.hasUser ? comment.secUid.value_or("") : "";
}

}  // namespace

class AnswerRegionsWindowTest : public korvex::test::WorkflowFixture {
protected:
    void SetUp() override
    {
        // Set before the base fixture's SetUp, so that anything it creates already finds these
        // values.
        environment.Set("KORVEX_DEVTOOLS_PORT", std::to_string(kPort));
        environment.Set("KORVEX_BROWSER_ARGS", "--headless=new --disable-gpu --disable-background-networking "
                                               "--disable-component-update --disable-sync");
        WorkflowFixture::SetUp();
        auto settings = service.Settings();
        // Six comments a page and one page to collect give the six rows that both tests count on.
        settings.commentsPerPage = 6;
        service.SetSettings(settings);
        Find<QLineEdit>("编辑框_评论页数")->setText("1");
    }

    void TearDown() override
    {
        WorkflowFixture::TearDown();
        // Only a test that went through StartBrowser has a browser to end, and it is ended after
        // the base fixture has been taken down.
        if (browserStarted)
            korvex::test::EndBrowserOnPort(kPort);
    }

    void StartBrowser()
    {
        korvex::test::EndBrowserOnPort(kPort);
        // Set before the click, so TearDown ends the browser even when the wait below fails.
        browserStarted = true;
        Find<QLineEdit>("编辑框_谷歌浏览器")->setText(QStringLiteral("/usr/bin/chromium"));
        QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return state.browserReady; }));
    }

    // Adds a row as an import would leave it: its number in column 0, the video's id in column 2
    // and its state in column 3. The returned row is what DoubleClick and Collected take.
    int AddVideo(const std::string& id)
    {
        auto* list = window->VideoList();
        const int row = list->InsertRow();
        list->SetCell(row, 0, QString::number(list->RowCount()));
        list->SetCell(row, 2, QString::fromStdString(id));
        list->SetCell(row, 3, Utf8("导入完成"));
        return row;
    }

    // A double click on a video's row starts its collection. The events go to the viewport, the
    // widget that receives a scrolling list's mouse input.
    void DoubleClick(int row)
    {
        auto* list = window->VideoList();
        const QRect area = list->RowRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, area.center());
    }

    // The sec_uids whose profile pages the service was asked for, in order.
    std::vector<std::string> ProfileRequests() const
    {
        std::vector<std::string> asked;
        for (const RecordedRequest& request : service.Requests())
            if (request.path.starts_with("/user/"))
                asked.push_back(request.path.substr(6));
        return asked;
    }

    bool Collected(int row)
    {
        // Both conditions are needed: the row's text can change while the worker is still
        // finishing, and a worker can also end without having collected. The time allowed is two
        // minutes.
        return PumpUntil([&] {
            return window->VideoList()->Cell(row, 3) == Utf8("评论采集完成") &&
                   !korvex::platform::IsWorkerRunning(state.commentWorker);
        }, std::chrono::seconds(120));
    }

    QString StatusLine() { return Find<korvex::app::ProgressStatusLine>("状态栏")->FullText(); }

    korvex::test::ScopedEnvironment environment;
    bool browserStarted = false;
};

TEST_F(AnswerRegionsWindowTest, WithoutABrowserOnlyTheAnswerSourceCollectsAndTheCommentsWithoutALabelKeepNoRegion)
{
    // First the refusal: with "profile" and no browser, the double click brings one message,
    // leaves the row's state as it was and sends the service nothing.
    environment.Set("KORVEX_REGION_SOURCE", "profile");
    const int refused = AddVideo("7401");
    DoubleClick(refused);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("请先进行浏览器初始化后再开始。"));
    EXPECT_EQ(window->VideoList()->Cell(refused, 3), Utf8("导入完成"));
    EXPECT_TRUE(service.Requests().empty());

    // The same window then works with "answer", because the source is changed between two
    // collections without a restart.
    environment.Set("KORVEX_REGION_SOURCE", "answer");
    const int row = AddVideo("7402");
    DoubleClick(row);
    ASSERT_TRUE(Collected(row));
    // Still the one message from the refusal above.
    EXPECT_EQ(dialogs.messages.size(), 1u) << "nothing more to tell";
    const auto sample = korvex::sampleservice::VideoComments("7402");
    ASSERT_EQ(window->CommentList()->RowCount(), 6);
    int labelled = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string label = Label(sample[static_cast<std::size_t>(i)]);
        // Counts the labelled comments, so that the sample itself is checked to hold four with a
        // label and two without.
        labelled += label.empty() ? 0 : 1;
        EXPECT_EQ(window->CommentList()->CellText(i, 3), label.empty() ? "" : "IP属地：" + label) << i;
        EXPECT_EQ(window->CommentList()->CellText(i, 4), SecUid(sample[static_cast<std::size_t>(i)])) << i;
    }
    EXPECT_EQ(labelled, 4);
    // No profile page was asked for, although two comments had no region.
    EXPECT_TRUE(ProfileRequests().empty());
    // Without a browser the two unlabelled comments are left out of the total as well: 4 of 4, not
    // 4 of 6.
    EXPECT_TRUE(PumpUntil([&] { return StatusLine().contains(Utf8("地区 4/4：评论 4")); })) << StatusLine().toStdString();
}

// The first page of 7403: labels on four comments; the second has none and its commenter's page
// shows a region, the fifth an empty one and a page that shows none.
TEST_F(AnswerRegionsWindowTest, WithABrowserOnlyTheCommentsWithoutALabelOpenAProfilePage)
{
    environment.Set("KORVEX_REGION_SOURCE", "answer");
    StartBrowser();
    const int row = AddVideo("7403");
    DoubleClick(row);
    ASSERT_TRUE(Collected(row));
    const auto sample = korvex::sampleservice::VideoComments("7403");
    ASSERT_EQ(window->CommentList()->RowCount(), 6);
    // Collects, in the order of the comments, the commenters whose profile pages should be opened.
    std::vector<std::string> looked;
    for (int i = 0; i < 6; ++i) {
        const SampleComment& comment = sample[static_cast<std::size_t>(i)];
        const std::string label = Label(comment);
        if (label.empty())
            looked.push_back(SecUid(comment));
        // A label from the answer is shown with its prefix; a region taken from a profile page is
        // expected exactly as RegionFor gives it.
        EXPECT_EQ(window->CommentList()->CellText(i, 3),
                  label.empty() ? korvex::sampleservice::RegionFor(SecUid(comment)) : "IP属地：" + label)
            << i;
    }
    ASSERT_EQ(looked.size(), 2u);
    // Comparing whole lists checks three things at once: no labelled commenter was looked up, none
    // was looked up twice, and the order is that of the comments.
    EXPECT_EQ(ProfileRequests(), looked);
    // Here the unlabelled comments do count: 4 labels and 1 profile page make 5 of 6, and the
    // sixth is the commenter whose page shows no region.
    EXPECT_TRUE(PumpUntil([&] { return StatusLine().contains(Utf8("地区 5/6：评论 4 · 主页 1")); }))
        << StatusLine().toStdString();
    EXPECT_TRUE(dialogs.messages.empty());
}
