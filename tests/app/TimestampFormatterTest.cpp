/*
 * Checks the conversion of service and script times to date text. TimestampFormatter called with
 * text alone reads milliseconds in the machine's zone, while ten characters with a second argument
 * are seconds at a fixed UTC+8. ServiceTimeText takes seconds from a loaded answer and again
 * follows the machine's zone. Where the zone matters, InUtcPlus8 picks the expected column.
 */
#include "app/engine/ServicePage.h"
#include "app/engine/ServiceTime.h"
#include "app/engine/TimestampFormatter.h"
#include "json/scriptjson/ScriptJson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using korvex::engine::TimestampFormatter;

namespace {

// Tests run twice: with TZ=Asia/Shanghai and with TZ=UTC.
bool InUtcPlus8()
{
    // Any other value, or none, selects the UTC column, so a run in a third zone fails the tests
    // that depend on it.
    const char* zone = std::getenv("TZ");
    return zone && std::string(zone) == "Asia/Shanghai";
}

}  // namespace

TEST(TimestampFormatter, MillisecondsFollowTheMachinesZone)
{
    // The text is read as a script number: blanks around it are dropped, "0x10" is 16 and empty
    // text is 0. Milliseconds round down, so 999 adds nothing and -1 falls into the second before
    // 1970. The last case is the largest time a script date can hold.
    const struct {
        const char* text;
        const char* utcPlus8;
        const char* utc;
    } cases[] = {
        {"1600000000000", "2020-09-13 20:26:40", "2020-09-13 12:26:40"},
        {"000", "1970-01-01 08:00:00", "1970-01-01 00:00:00"},
        {"1600000000999", "2020-09-13 20:26:40", "2020-09-13 12:26:40"},
        {"  1600000000000\n", "2020-09-13 20:26:40", "2020-09-13 12:26:40"},
        {"1.6e12", "2020-09-13 20:26:40", "2020-09-13 12:26:40"},
        {"0x10", "1970-01-01 08:00:00", "1970-01-01 00:00:00"},
        {"-1", "1970-01-01 07:59:59", "1969-12-31 23:59:59"},
        {"", "1970-01-01 08:00:00", "1970-01-01 00:00:00"},
        {"8640000000000000", "275760-09-13 08:00:00", "275760-09-13 00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimestampFormatter(c.text), InUtcPlus8() ? c.utcPlus8 : c.utc) << c.text;
    }
}

TEST(TimestampFormatter, TextThatIsNoNumberGivesTheNaNRendering)
{
    // One millisecond past that limit is as invalid as a word, and digits followed by letters are
    // not read up to the letters.
    for (const char* text : {"abc", "12abc", "8640000000000001", "Infinity", "0x", "1e"})
        EXPECT_EQ(TimestampFormatter(text), "NaN-aN-aN aN:aN:aN") << text;
}

TEST(TimestampFormatter, TenCharactersAreSecondsAtUtcPlus8OnAnyMachine)
{
    // With 1 the hour is on a 12-hour clock without a morning or evening sign: 20:26:40 prints as
    // 08:26:40, and 43200 seconds later the clock reads the same with the next date. With 0 the
    // result is that of 2.
    EXPECT_EQ(TimestampFormatter("1600000000", 2), "2020-09-13 20:26:40");
    EXPECT_EQ(TimestampFormatter("1600000000", 1), "2020-09-13 08:26:40");
    EXPECT_EQ(TimestampFormatter("0000000000", 2), "1970-01-01 08:00:00");
    EXPECT_EQ(TimestampFormatter("1600043200", 1), "2020-09-14 08:26:40");
    EXPECT_EQ(TimestampFormatter("1599998400", 1), "2020-09-13 08:00:00");
    EXPECT_EQ(TimestampFormatter("1600000000", 0), "2020-09-13 20:26:40");
}

// Only a number is a time: a missing or null create_time, or one sent as text, is an empty cell.
TEST(ServiceTimeText, OnlyANumberGivesATime)
{
    korvex::engine::ServicePage answer;
    ASSERT_TRUE(answer.Load(R"({"result":{"aweme_list":[
        {"create_time":1600000000},{"create_time":0},{"create_time":null},{},{"create_time":"1600000000"},
        {"create_time":{}}]}})"));
    const auto time = [&](int index) {
        return korvex::engine::ServiceTimeText(answer, "/result/aweme_list/" + std::to_string(index) + "/create_time");
    };
    EXPECT_EQ(time(0), InUtcPlus8() ? "2020-09-13 20:26:40" : "2020-09-13 12:26:40");
    EXPECT_EQ(time(1), InUtcPlus8() ? "1970-01-01 08:00:00" : "1970-01-01 00:00:00");
    // Null, missing, text and object in turn; the zero at index 1 is a real time and not an empty
    // cell.
    for (int index = 2; index <= 5; ++index)
        EXPECT_EQ(time(index), "") << index;
}
