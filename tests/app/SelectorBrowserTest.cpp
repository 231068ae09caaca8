#include "SelectorCases.h"
#include "devtools/page/DevToolsPage.h"
#include "platform/core/Utf8Text.h"
#include "tests/devtools/page/support/PageTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex::app {
namespace {

using devtools::testing::PageTestEnvironment;
using devtools::testing::ScopedTarget;

// The browser's own parser takes or refuses the selectors of the check's table as the table says,
// so that the check's cases are the browser's.
TEST(SelectorBrowserTest, TheBrowsersParserTakesWhatTheTableSays)
{
    ASSERT_TRUE(PageTestEnvironment::Get().Ready());
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    for (const test::SelectorCase& c : test::kSelectorCases) {
        const std::string script = "(() => { try { document.querySelector(" + platform::JsStringLiteral(c.selector) +
                                   "); return true; } catch (error) { return false; } })()";
        devtools::EvaluationResult result;
        ASSERT_TRUE(target.Page().Evaluate(script, {}, &result)) << c.selector;
        ASSERT_EQ(result.type, "boolean") << c.selector;
        EXPECT_EQ(result.boolValue, c.browserTakes) << "the browser, on \"" << c.selector << '"';
    }
}

}  // namespace
}  // namespace korvex::app
