// Regions from the service's answers: with RegionSource "answer" a comment's own "ip_label" gives its
// region, written as a profile page writes it, with no lookup and no pause after it; only the
// comments without a label are looked up, and paced. With "profile" every comment is looked up and
// paced, whatever its label. Where the regions came from is counted for the displays.
#include "EngineFixture.h"
#include "Recorders.h"
#include "app/engine/AnswerLabel.h"
#include "app/engine/CommentCollection.h"
#include "app/engine/ProgressText.h"
#include "app/engine/RunLogText.h"
#include "app/engine/ServicePage.h"
#include "platform/core/Pause.h"
#include "tools/sampleservice/SampleData.h"

#include <string>
#include <vector>

using korvex::engine::CommentCollection;
using korvex::engine::RegionOutcome;
using korvex::platform::RegionSourceSetting;
using korvex::sampleservice::SampleComment;
using korvex::test::CollectionRecorder;

namespace {

// The sample's profile-page regions without a browser, and the commenters asked for.
class SampleRegions : public korvex::engine::RegionSource {
public:
    korvex::engine::RegionAnswer LookUp(const std::string& secUid) override
    {
        asked.push_back(secUid);
        return {korvex::sampleservice::RegionFor(secUid), true, false, true};
    }

    std::vector<std::string> asked;
};

std::string SecUid(const SampleComment& comment)
{
    return comment.hasUser ? comment.secUid.value_or("") : "";
}

std::string Label(const SampleComment& comment)
{
    return comment.ipLabel.value_or("");
}

}  // namespace

class AnswerRegionsTest : public korvex::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        auto settings = service.Settings();
        settings.commentsPerPage = 6;
        service.SetSettings(settings);
        // One millisecond after every comment: the pauses asked for count the comments paced.
        fast.afterComment = std::chrono::milliseconds(1);
    }

    // Collects `pages` pages of `videoId` from `source`; the pauses it asked for go to `paused`.
    CollectionRecorder Collect(const std::string& videoId, long long pages, korvex::engine::RegionSource& source,
                               RegionSourceSetting from, std::int64_t& paused)
    {
        config.regionSource = from;
        CollectionRecorder recorder(stop);
        const std::int64_t before = korvex::platform::PausedOnThisThreadMs();
        CommentCollection({videoId, pages}, config, source, fast).Run(recorder);
        paused = korvex::platform::PausedOnThisThreadMs() - before;
        return recorder;
    }
};

// The sample's 12 comments of two pages: a label on 8 of them (one without a user, so without a
// sec_uid), none on two, an empty one on two whose commenters' pages show no region.
TEST_F(AnswerRegionsTest, EachSourceGivesEveryCommentItsRegionAndPacesOnlyTheProfilePages)
{
    const auto sample = korvex::sampleservice::VideoComments("7301");
    for (const RegionSourceSetting from : {RegionSourceSetting::Profile, RegionSourceSetting::Answer}) {
        const bool answers = from == RegionSourceSetting::Answer;
        SCOPED_TRACE(answers ? "answer" : "profile");
        SampleRegions regions;
        std::int64_t paused = 0;
        const CollectionRecorder recorder = Collect("7301", 2, regions, from, paused);
        ASSERT_EQ(recorder.comments.size(), 12u);

        std::vector<std::string> asked;
        long long fromAnswer = 0;
        long long fromPage = 0;
        for (std::size_t i = 0; i < 12; ++i) {
            const SampleComment& comment = sample[i];
            const bool labelled = answers && !Label(comment).empty();
            const std::string expected = labelled ? "IP属地：" + Label(comment)
                                                  : korvex::sampleservice::RegionFor(SecUid(comment));
            EXPECT_EQ(recorder.comments[i].region, expected) << i;
            EXPECT_EQ(recorder.comments[i].ipLabel, Label(comment)) << "read whatever the source " << i;
            if (!labelled)
                asked.push_back(SecUid(comment));
            fromAnswer += labelled ? 1 : 0;
            fromPage += !labelled && !expected.empty() ? 1 : 0;
        }
        EXPECT_EQ(regions.asked, asked);
        EXPECT_EQ(paused, static_cast<std::int64_t>(answers ? asked.size() : 12u)) << "pauses of 1 ms each";
        EXPECT_EQ(recorder.figures.regionsLookedUp, 12);
        EXPECT_EQ(recorder.figures.regionsFromAnswer, fromAnswer);
        EXPECT_EQ(recorder.figures.regionsFromPage, fromPage);
        EXPECT_EQ(recorder.figures.regionsFound, fromAnswer + fromPage);
        EXPECT_EQ(recorder.figures.regionsFromCache, 0);
    }
}

// The sample's sixth comment has no user, so no sec_uid and no profile page; its label is all
// there is to go by.
TEST_F(AnswerRegionsTest, ACommentWithALabelAndNoSecUidHasARegion)
{
    const SampleComment comment = korvex::sampleservice::VideoComments("7302")[5];
    ASSERT_FALSE(comment.hasUser);
    ASSERT_FALSE(Label(comment).empty());
    SampleRegions regions;
    std::int64_t paused = 0;
    const CollectionRecorder recorder = Collect("7302", 1, regions, RegionSourceSetting::Answer, paused);
    ASSERT_EQ(recorder.comments.size(), 6u);
    EXPECT_EQ(recorder.comments[5].secUid, "");
    EXPECT_EQ(recorder.comments[5].region, "IP属地：" + Label(comment));
    EXPECT_EQ(recorder.comments[5].regionOutcome, RegionOutcome::Found);
}

// In the oddlabels shape no comment's label is text (a number, an object, null, an array, blanks):
// every comment is looked up, as if it had none.
TEST_F(AnswerRegionsTest, ALabelThatIsNoTextIsNoLabel)
{
    auto settings = service.Settings();
    settings.shape = korvex::sampleservice::AnswerShape::OddLabels;
    service.SetSettings(settings);
    SampleRegions regions;
    std::int64_t paused = 0;
    const CollectionRecorder recorder = Collect("7303", 1, regions, RegionSourceSetting::Answer, paused);
    ASSERT_EQ(recorder.comments.size(), 6u);
    EXPECT_EQ(regions.asked.size(), 6u);
    EXPECT_EQ(recorder.figures.regionsFromAnswer, 0);
    for (const korvex::engine::Comment& comment : recorder.comments) {
        EXPECT_EQ(comment.ipLabel, "");
        EXPECT_EQ(comment.region, korvex::sampleservice::RegionFor(comment.secUid));
    }
}

// Without a browser the comments without a label are not looked up: their regions stay empty and
// unknown, and nothing waits.
TEST_F(AnswerRegionsTest, WithoutABrowserTheCommentsWithoutALabelKeepNoRegion)
{
    const auto sample = korvex::sampleservice::VideoComments("7304");
    korvex::engine::NoLookups noBrowser;
    std::int64_t paused = 0;
    const CollectionRecorder recorder = Collect("7304", 1, noBrowser, RegionSourceSetting::Answer, paused);
    ASSERT_EQ(recorder.comments.size(), 6u);
    long long labelled = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const bool hasLabel = !Label(sample[i]).empty();
        labelled += hasLabel ? 1 : 0;
        EXPECT_EQ(recorder.comments[i].regionOutcome, hasLabel ? RegionOutcome::Found : RegionOutcome::NotLookedUp)
            << i;
        EXPECT_EQ(recorder.comments[i].region.empty(), !hasLabel) << i;
    }
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(recorder.figures.regionsLookedUp, labelled);
    EXPECT_EQ(recorder.figures.regionsFound, labelled);
    EXPECT_EQ(recorder.figures.regionsFailed, 0);
}

TEST(AnswerLabel, OnlyATextThatCanNameAPlaceIsALabel)
{
    const struct {
        const char* value;  // the member's JSON, or null for none
        const char* label;
    } cases[] = {
        {R"("浙江")", "浙江"},
        {R"("  美国\t")", "美国"},
        {R"("")", ""},
        {R"(" \t ")", ""},
        {nullptr, ""},
        {"null", ""},
        {"330000", ""},
        {R"("330000")", ""},
        {"-1.5e3", ""},
        {"true", ""},
        {R"({"province":"浙江"})", ""},
        {R"(["浙江"])", ""},
        {R"("浙\n江")", ""},
        {R"("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {R"("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")", ""},
    };
    for (const auto& c : cases) {
        korvex::engine::ServicePage page;
        const std::string member = c.value ? std::string(R"("ip_label":)") + c.value + "," : std::string();
        ASSERT_TRUE(page.Load(R"({"result":{"comments":[{)" + member + R"("text":"x"}]}})")) << c.value;
        EXPECT_EQ(korvex::engine::IpLabelAt(page, "/result/comments/0/ip_label"), c.label)
            << (c.value ? c.value : "missing");
    }
    EXPECT_EQ(korvex::engine::RegionOfLabel("浙江"), "IP属地：浙江");
}

TEST(AnswerLabel, TheDisplaysSayWhereTheRegionsCameFrom)
{
    const struct {
        long long answer, page, cache, lookedUp, failed;
        const char* line;
        const char* log;
    } cases[] = {
        {15, 2, 1, 20, 0, "地区 18/20：评论 15 · 主页 2 · 缓存 1",
         "18 found / 20 looked up (15 from answers, 2 from profile pages, 1 from the journal)"},
        {4, 0, 0, 4, 0, "地区 4/4：评论 4", "4 found / 4 looked up (4 from answers)"},
        {0, 3, 2, 6, 1, "地区 5/6：主页 3 · 缓存 2",
         "5 found / 6 looked up / 1 failed (3 from profile pages, 2 from the journal)"},
        {0, 3, 0, 5, 0, "地区 3/5", "3 found / 5 looked up"},
    };
    for (const auto& c : cases) {
        korvex::engine::CollectionFigures figures;
        figures.regionsFromAnswer = c.answer;
        figures.regionsFromPage = c.page;
        figures.regionsFromCache = c.cache;
        figures.regionsFound = c.answer + c.page + c.cache;
        figures.regionsLookedUp = c.lookedUp;
        figures.regionsFailed = c.failed;
        EXPECT_EQ(korvex::engine::RegionsText(figures), c.line);
        EXPECT_EQ(korvex::engine::RegionsLogText(figures), c.log);
    }
}
