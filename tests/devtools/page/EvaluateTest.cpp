/*
 * Runs JavaScript in real tabs and checks what Evaluate writes into its result: values by type,
 * thrown errors, failed calls and text that is hard to encode. The return value tells whether the
 * browser answered, while exceptionThrown tells whether the script itself threw, so a script error
 * still returns true. Title and location are covered too, because they have to carry any text to
 * the page and back unharmed.
 */
#include "devtools/cdp/EventHandlers.h"
#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/page/support/PageTestEnvironment.h"
#include "tests/devtools/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvex::devtools {
namespace {

using testing::PageTestEnvironment;
using testing::ScopedTarget;

class EvaluateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PageTestEnvironment::Get().Ready()); }
};

// One expression with the fields it should produce. Columns that do not belong to the type hold
// the empty value, so each row also checks that nothing lands in a field of another type.
struct EvaluationCase {
    const char* expression;
    const char* type;
    const char* className;
    const char* description;  // not compared when null
    const char* stringValue;
    std::int32_t intValue;
    double numberValue;
    bool boolValue;
};

TEST_F(EvaluateTest, FillsTheResultByType)
{
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();

    // A number fills both numeric fields: 2.5 gives intValue 2, with the fraction cut off, and
    // numberValue 2.5. 2**32+5 is 4294967301, which leaves 5 in intValue but stays whole in
    // numberValue. Strings arrive as UTF-8, so the one character U+4E2D becomes three bytes.
    const EvaluationCase cases[] = {
        {"1+1", "number", "", "2", "", 2, 2.0, false},
        {"2.5", "number", "", "2.5", "", 2, 2.5, false},
        // The integer is cut to its low 32 bits.
        {"2**32+5", "number", "", "4294967301", "", 5, 4294967301.0, false},
        {"'a'+'\\u4e2d'", "string", "", nullptr, "a\xE4\xB8\xAD", 0, 0.0, false},
        {"1<2", "boolean", "", nullptr, "", 0, 0.0, true},
        {"undefined", "undefined", "", "", "", 0, 0.0, false},
        {"({a:1})", "object", "Object", "Object", "", 0, 0.0, false},
    };
    for (const EvaluationCase& c : cases) {
        SCOPED_TRACE(c.expression);
        EvaluationResult result;
        ASSERT_TRUE(page.Evaluate(c.expression, {}, &result));
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.subtype, "");
        EXPECT_EQ(result.className, c.className);
        EXPECT_EQ(result.stringValue, c.stringValue);
        EXPECT_EQ(result.intValue, c.intValue);
        EXPECT_EQ(result.numberValue, c.numberValue);
        EXPECT_EQ(result.boolValue, c.boolValue);
        // Null in the string and boolean rows. The test is also needed because a std::string must
        // not be compared with a null pointer.
        if (c.description != nullptr) {
            EXPECT_EQ(result.description, c.description);
        }
        EXPECT_FALSE(result.exceptionThrown);
    }
}

// A string cut inside an emoji reaches the browser's messages as half a surrogate pair; the half
// reads as U+FFFD and the rest of the message stays, in a reply as in an event.
TEST_F(EvaluateTest, HalfASurrogatePairReadsAsTheReplacementCharacter)
{
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    const std::string kReplacement = "\xEF\xBF\xBD";

    // The first row keeps only the leading half of the pair and the second only the trailing half.
    // The third has both halves and must arrive as one four-byte character, not as two
    // replacements.
    const std::pair<const char*, std::string> cases[] = {
        {"'ab'+'\\ud83d\\ude00'.slice(0,1)", "ab" + kReplacement},
        {"'\\ude00'+'x'", kReplacement + "x"},
        {"'\\ud83d\\ude00'", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [expression, expected] : cases) {
        EvaluationResult result;
        ASSERT_TRUE(page.Evaluate(expression, {}, &result)) << expression;
        EXPECT_EQ(result.type, "string") << expression;
        EXPECT_EQ(result.stringValue, expected) << expression;
    }

    // Guards logged, as the handler can run on another thread than the test.
    std::mutex lock;
    std::vector<std::string> logged;
    // Registered by connectionKey, which is set by now because the Evaluate calls above have
    // connected the page.
    SetConsoleHandler(
        page.connectionKey,
        [&](const std::string&, const std::string&, double, std::int64_t, const std::string& text, bool,
            const std::string&) {
            std::lock_guard guard(lock);
            logged.push_back(text);
        },
        "console");
    ASSERT_TRUE(page.Evaluate("console.log('ab'+'\\ud83d\\ude00'.slice(0,1)); 1", {}, nullptr));
    EXPECT_TRUE(testing::WaitUntil([&] {
        std::lock_guard guard(lock);
        return !logged.empty();
    }));
    // The handler refers to lock and logged, which live in this function, so it has to be removed
    // before they go out of scope.
    SetConsoleHandler(page.connectionKey, {}, "");
    std::lock_guard guard(lock);
    EXPECT_EQ(logged, std::vector<std::string>{"ab" + kReplacement});
}

TEST_F(EvaluateTest, AThrownErrorStillAnswers)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    EvaluationResult result;
    // The result then describes the thrown object: its class is in className and its message is
    // part of description.
    ASSERT_TRUE(target.Page().Evaluate("throw new TypeError('boom')", {}, &result));
    EXPECT_TRUE(result.exceptionThrown);
    EXPECT_EQ(result.type, "object");
    EXPECT_EQ(result.subtype, "error");
    EXPECT_EQ(result.className, "TypeError");
    EXPECT_NE(result.description.find("boom"), std::string::npos);
}

TEST_F(EvaluateTest, FailuresLeaveTheResultEmpty)
{
    ScopedTarget target;
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    EvaluationResult result;
    // Fills the result first, so that empty fields later show that the failed call cleared them.
    ASSERT_TRUE(page.Evaluate("'filled'", {}, &result));

    // A context the browser does not know, a session it does not know, a key that is no context.
    for (const char* key : {"987654+-*/", "1+-*/NOSUCHSESSION", "main+-*/"}) {
        SCOPED_TRACE(key);
        // Set anew in each round, since the round before has already emptied the field.
        result.stringValue = "stale";
        EXPECT_FALSE(page.Evaluate("1", key, &result));
        EXPECT_EQ(result.type, "");
        EXPECT_EQ(result.stringValue, "");
    }

    // Never attached, so there is no address to connect to, and Evaluate fails as EnsureConnected
    // does.
    DevToolsPage detached;
    EXPECT_FALSE(detached.Evaluate("1", {}, &result));
    EXPECT_FALSE(detached.EnsureConnected());
}

TEST_F(EvaluateTest, TitleAndLocationTakeAnyText)
{
    ScopedTarget target(PageTestEnvironment::Get().PageUrl("/plain.html"));
    ASSERT_TRUE(target.Opened());
    DevToolsPage& page = target.Page();
    ASSERT_TRUE(page.IsLoadComplete(20000));
    EXPECT_EQ(page.GetTitle(), "Plain");

    // Quotes, a backslash, a line break, a script end and a line separator stay text.
    const std::string title = "it's \"q\" \\ </script>\n\xE2\x80\xA8';document.title='hijacked";
    // If the text went into the script unescaped, its apostrophe would end the string literal and
    // the rest would run as a statement of its own.
    EXPECT_TRUE(page.SetTitle(title));
    // Reading document.title turns ASCII white space into single spaces, so the line break comes
    // back as a space. The line separator U+2028 is not ASCII white space and stays.
    EXPECT_EQ(page.GetTitle(), "it's \"q\" \\ </script> \xE2\x80\xA8';document.title='hijacked");

    // Only the fragment differs from the loaded address, so the document stays and no new load has
    // to be awaited.
    const std::string address = PageTestEnvironment::Get().PageUrl("/plain.html#it's");
    EXPECT_TRUE(page.SetLocation(address));
    EXPECT_EQ(page.GetLocation(), address);
}

}  // namespace
}  // namespace korvex::devtools
