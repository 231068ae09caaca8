#include "devtools/cdp/ConnectionLists.h"
#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/page/support/PageTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvex::devtools {
namespace {

using testing::PageTestEnvironment;
using testing::ScopedTarget;

const FrameRecord* FrameNamed(const FrameList& list, const std::string& name)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const FrameRecord& f) { return f.name == name; });
    return found == list.end() ? nullptr : &*found;
}

class FramesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PageTestEnvironment::Get().Ready()); }
};

// One page with a same-origin iframe and a cross-site one, which the browser runs in a process of
// its own and lists as a target of its own.
TEST_F(FramesTest, ListsSameOriginAndOutOfProcessFrames)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    const std::string tag = PageTestEnvironment::NewTag();
    ASSERT_TRUE(page.Navigate(PageTestEnvironment::Get().PageUrl("/frames.html?tag=" + tag)));

    // Readiness waits for the slow image inside the out-of-process frame.
    ASSERT_TRUE(page.IsLoadComplete(20000));
    EXPECT_TRUE(PageTestEnvironment::Get().Served(tag));

    FrameList children;
    ASSERT_EQ(page.ListChildFrameTargets(children), 1);
    EXPECT_EQ(children[0].mimeType, "iframe");
    EXPECT_EQ(children[0].parentKey, target.Id());
    EXPECT_NE(children[0].url.find("localhost"), std::string::npos);

    FrameList list;
    // Contexts are recorded by event handling; wait until the cross-site frame has one.
    ASSERT_TRUE(testing::WaitUntil([&] {
        page.GetFrameList(list);
        const FrameRecord* cross = FrameNamed(list, "cross");
        return list.size() == 3 && cross != nullptr && !cross->contextKey.empty();
    }));
    EXPECT_EQ(page.frames.size(), 3u);

    const FrameRecord& top = list[0];
    EXPECT_EQ(top.frameKey, JoinKey(target.Id(), {}));
    EXPECT_EQ(top.parentKey, "");
    EXPECT_NE(top.url.find("/frames.html"), std::string::npos);
    EXPECT_EQ(top.mimeType, "text/html");

    const FrameRecord* same = FrameNamed(list, "same");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->parentKey, top.frameKey);
    EXPECT_EQ(KeySessionPart(same->frameKey), "");
    EXPECT_EQ(KeySessionPart(same->contextKey), "");

    // The out-of-process frame is reached through its own session, and so is its context.
    const FrameRecord* cross = FrameNamed(list, "cross");
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(KeyFirstPart(cross->frameKey), KeyFirstPart(children[0].frameKey));
    EXPECT_NE(KeySessionPart(cross->frameKey), "");
    EXPECT_EQ(cross->parentKey, top.frameKey);
    EXPECT_EQ(KeySessionPart(cross->contextKey), KeySessionPart(cross->frameKey));

    std::vector<std::string> sessions;
    EXPECT_EQ(page.ListChildSessions(sessions), 1);
    EXPECT_EQ(sessions[0], KeySessionPart(cross->frameKey));

    // Each context answers with its own document; the cross-site one only in its session.
    EvaluationResult result;
    ASSERT_TRUE(page.Evaluate("location.href", same->contextKey, &result));
    EXPECT_NE(result.stringValue.find("/child.html?same"), std::string::npos);
    ASSERT_TRUE(page.Evaluate("location.href", cross->contextKey, &result));
    EXPECT_NE(result.stringValue.find("localhost"), std::string::npos);
    const std::string withoutSession = JoinKey(KeyFirstPart(cross->contextKey), {});
    if (page.Evaluate("location.href", withoutSession, &result)) {
        EXPECT_EQ(result.stringValue.find("localhost"), std::string::npos);
    }

    // Frame-level readiness and keys, by position and by match.
    EXPECT_TRUE(page.IsFrameLoadComplete());
    EXPECT_TRUE(page.IsFrameLoadCompleteByMatch({}, "cross"));
    EXPECT_TRUE(page.IsFrameLoadCompleteByMatch("child.html?same"));
    EXPECT_FALSE(page.IsFrameLoadCompleteByMatch());
    EXPECT_FALSE(page.IsFrameLoadComplete(4));
    EXPECT_FALSE(page.IsFrameLoadComplete(0));
    EXPECT_EQ(page.GetFrameContextKeyByMatch("localhost"), cross->contextKey);
    EXPECT_EQ(page.GetFrameContextKeyByMatch({}, "same"), same->contextKey);
    EXPECT_EQ(page.GetFrameContextKey(1), top.contextKey);
    EXPECT_EQ(page.GetFrameContextKey(9), "");

    const FrameRecord main = page.GetMainFrame();
    EXPECT_EQ(main.frameKey, top.frameKey);
    EXPECT_EQ(main.contextKey, "");
}

TEST_F(FramesTest, PruningKeepsOnlyListedFrames)
{
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    ASSERT_TRUE(page.IsLoadComplete(20000));
    FrameList list;
    ASSERT_EQ(page.GetFrameList(list), 1);
    ASSERT_FALSE(list[0].contextKey.empty());

    page.PruneFrameStates(list, true);
    EXPECT_EQ(ExecutionContextsOf(page.connectionKey).size(), 1u);

    page.PruneFrameStates({}, true);
    EXPECT_TRUE(ExecutionContextsOf(page.connectionKey).empty());
    EXPECT_TRUE(FrameLoadStatesOf(page.connectionKey).empty());
    // Without a context the frame cannot be asked, so the page does not count as complete.
    FrameList fresh;
    ASSERT_TRUE(page.GetFrames(fresh));
    EXPECT_FALSE(page.AreAllFramesComplete(fresh));
    FrameList none;
    EXPECT_FALSE(page.AreAllFramesComplete(none));
}

}  // namespace
}  // namespace korvex::devtools
