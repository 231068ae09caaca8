#include "EngineFixture.h"
#include "app/engine/CollectionTracker.h"
#include "app/engine/CommentCollection.h"
#include "tools/sampleservice/SampleData.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_set>

using korvex::engine::CollectionFigures;
using korvex::engine::CollectionTracker;
using korvex::engine::Comment;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The sample's regions, each after a short wait that stands for the profile page's load.
class LoadingRegions : public korvex::engine::RegionSource {
public:
    korvex::engine::RegionAnswer LookUp(const std::string& secUid) override
    {
        korvex::platform::SleepUnlessStopped(milliseconds(30));
        return {korvex::sampleservice::RegionFor(secUid), true, false};
    }
};

// Asks the tracker for its estimate right after comment `at` was completed, as a display would.
class EstimateProbe : public korvex::engine::CollectionObserver {
public:
    EstimateProbe(const CollectionTracker& tracker, long long at) : tracker_(tracker), at_(at) {}

    void CommentCompleted(const Comment&, const CollectionFigures& figures) override
    {
        if (figures.comments != at_)
            return;
        askedAt = Clock::now();
        estimate = tracker_.Take(askedAt).remaining;
    }
    void CollectionEnded(const korvex::engine::CollectionEnd&, const CollectionFigures&) override
    {
        endedAt = Clock::now();
    }

    Clock::time_point askedAt;
    Clock::time_point endedAt;
    std::optional<milliseconds> estimate;

private:
    const CollectionTracker& tracker_;
    long long at_;
};

// Keeps what makes each completed comment itself, as the journal would.
class CommentKeeper : public korvex::engine::CollectionObserver {
public:
    void CommentCompleted(const Comment& comment, const CollectionFigures&) override
    {
        identities.insert(korvex::engine::CommentIdentity(comment));
    }
    std::unordered_set<std::string> identities;
};

}  // namespace

using ProgressEstimateTest = korvex::test::EngineFixture;

// Two pages of five comments against the sample service, 300 ms after every comment as the program
// pauses 1000 ms: after the third comment the estimate is within 30 % of the time the collection
// then really takes. (Reckoned from the start instead of between comments, it would miss by more:
// the first comment has no pause before it.)
TEST_F(ProgressEstimateTest, AfterAFewCommentsTheEstimateIsWithinAThirdOfTheTimeLeft)
{
    auto settings = service.Settings();
    settings.commentsPerPage = 5;
    service.SetSettings(settings);
    korvex::engine::Pacing paced = fast;
    paced.afterComment = milliseconds(300);

    CollectionTracker tracker;
    EstimateProbe probe(tracker, 3);
    korvex::engine::CollectionFanOut observers({&tracker, &probe});
    LoadingRegions regions;
    const auto end = korvex::engine::CommentCollection({"7001", 2}, config, regions, paced).Run(observers);
    ASSERT_EQ(end.reason, korvex::engine::CollectionEndReason::Finished);
    ASSERT_TRUE(probe.estimate);

    const double real = std::chrono::duration<double, std::milli>(probe.endedAt - probe.askedAt).count();
    const double estimated = static_cast<double>(probe.estimate->count());
    EXPECT_NEAR(estimated, real, 0.3 * real) << "estimated " << estimated << " ms, really " << real << " ms";
    const auto done = tracker.Take(Clock::now());
    EXPECT_EQ(done.remaining, milliseconds(0));
    EXPECT_EQ(done.expectedComments, 10);
}

// A cut collection carried on at page 2 of 3, in the same set-up: it counts the page and the
// comments it held, and after its third comment the estimate is within 30 % of the time it then
// really takes. (Reckoned without them, the pages to come would look a third as full as they are.)
TEST_F(ProgressEstimateTest, ACarriedOnCollectionCountsThePagesAndCommentsItHeld)
{
    auto settings = service.Settings();
    settings.commentsPerPage = 5;
    service.SetSettings(settings);
    korvex::engine::Pacing paced = fast;
    paced.afterComment = milliseconds(300);
    LoadingRegions regions;

    CommentKeeper firstPage;
    ASSERT_EQ(korvex::engine::CommentCollection({"7002", 1}, config, regions, fast).Run(firstPage).reason,
              korvex::engine::CollectionEndReason::Finished);
    ASSERT_EQ(firstPage.identities.size(), 5u);
    korvex::engine::CollectionInputs resumed("7002", 3);
    resumed.firstPage = 2;
    resumed.firstCursor = "5";
    resumed.knownComments = firstPage.identities;

    CollectionTracker tracker;
    EstimateProbe probe(tracker, 5 + 3);
    korvex::engine::CollectionFanOut observers({&tracker, &probe});
    const auto end = korvex::engine::CommentCollection(resumed, config, regions, paced).Run(observers);
    ASSERT_EQ(end.reason, korvex::engine::CollectionEndReason::Finished);
    ASSERT_TRUE(probe.estimate);

    const double real = std::chrono::duration<double, std::milli>(probe.endedAt - probe.askedAt).count();
    const double estimated = static_cast<double>(probe.estimate->count());
    EXPECT_NEAR(estimated, real, 0.3 * real) << "estimated " << estimated << " ms, really " << real << " ms";
    EXPECT_EQ(tracker.Take(Clock::now()).expectedComments, 15) << "the whole video's";
}
