#include "json/jsondom/JsonDom.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>
#include <vector>

namespace korvex::json {
namespace {

struct RoundTripCase {
    const char* text;
    double value;         // what the text reads as: the compiler's rounding of the same digits
    const char* written;  // the first write; RapidJSON's writer is not always the shortest
};

// Writing what was parsed, parsing and writing again gives the same text. With RapidJSON's default
// conversion, fuzzing found the first case changing on every round.
TEST(JsonNumbers, WritingWhatWasParsedIsAFixedPoint) {
    const std::vector<RoundTripCase> cases = {
        {"-2.374623746732768e90", -2.374623746732768e90, "-2.374623746732768e90"},
        {"5e-324", 5e-324, "5e-324"},
        {"1.7976931348623157e308", DBL_MAX, "1.7976931348623157e308"},
        {"2.2250738585072011e-308", 2.2250738585072011e-308, "2.225073858507201e-308"},
        {"0.1", 0.1, "0.1"},
        {"0.30000000000000004", 0.1 + 0.2, "0.30000000000000007"},
        {"1e23", 1e23, "9.999999999999999e22"},
        {"123456789012345678901234567890", 1.2345678901234568e29, "1.2345678901234568e29"},
        {"-0.0", -0.0, "-0.0"},
        {"-0", 0.0, "0"},
        {"0.15e309", 1.5e308, "1.5e308"},
        {"0.00000000000000000001e-300", 1e-320, "1e-320"},
        {"2.4703282292062328e-324", 5e-324, "5e-324"},  // just over half the smallest double
        {"2.4703282292062327e-324", 0.0, "0.0"},        // just under: too small, zero
        {"1e-400", 0.0, "0.0"},
        // Too small as well, zero with the sign kept; RapidJSON's full-precision conversion made
        // huge numbers of these two.
        {"0.036e-324", 0.0, "0.0"},
        {"-0.3450131e-324", -0.0, "-0.0"},
        // Integers stay integers while 64 bits hold them; 2^53 + 1 has no double of its own.
        {"9007199254740993", 9007199254740993.0, "9007199254740993"},
        {"-9223372036854775808", -9223372036854775807.0 - 1, "-9223372036854775808"},
        {"18446744073709551615", 18446744073709551615.0, "18446744073709551615"},
        {"18446744073709551616", 18446744073709551616.0, "18446744073709553000.0"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        ASSERT_TRUE(document.Parse(c.text));
        EXPECT_EQ(document.GetDouble(), c.value);
        const std::string first = document.ToText();
        EXPECT_EQ(first, c.written);
        ASSERT_TRUE(document.Parse(first));
        EXPECT_EQ(document.GetDouble(), c.value);
        EXPECT_EQ(document.ToText(), first);

        ASSERT_TRUE(document.ParseInsitu(std::string("[") + c.text + "]"));
        EXPECT_EQ(document.ToText(), std::string("[") + c.written + "]");
    }
}

struct TooBigCase {
    const char* text;
    std::size_t offset;  // where the number starts
};

// A double cannot hold these; RapidJSON read the first ones as infinities, which its writer then
// could not write. They are refused as RapidJSON already refused 1e400.
TEST(JsonNumbers, NumbersPastDoubleAreRefused) {
    const std::vector<TooBigCase> cases = {
        {"2e308", 0},
        {"-2e308", 0},
        {"1.7976931348623159e308", 0},  // rounds up past the largest double
        {"0.004018420947291309e311", 0},  // failed an assertion inside RapidJSON
        {"-0.01e311", 0},
        {"[1,2e308]", 3},
        {"{\"a\":0.5e309}", 5},
        {"1e400", 0},
    };
    for (const TooBigCase& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        ASSERT_TRUE(document.Parse("[0]"));
        EXPECT_FALSE(document.Parse(c.text));
        EXPECT_EQ(document.GetParseError(), rapidjson::kParseErrorNumberTooBig);
        EXPECT_EQ(document.GetErrorOffset(), static_cast<std::int64_t>(c.offset));
        EXPECT_FALSE(document.ParseInsitu(c.text));
        EXPECT_EQ(document.GetParseError(), rapidjson::kParseErrorNumberTooBig);
        EXPECT_EQ(document.ToText(), "[0]") << "a refused text leaves the earlier content";
    }
}

// A caller can still put a NaN or an infinity into a value; writing it fails before any byte.
TEST(JsonNumbers, NonFiniteValuesAreNotWritten) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        JsonDocument document;
        ASSERT_TRUE(document.Parse("{\"ok\":1,\"list\":[2,3]}"));
        document.FindMember("list").PushBackDouble(bad, document.GetAllocator());
        EXPECT_EQ(document.ToText(), "");
        EXPECT_EQ(document.FindMember("ok").ToText(), "1");

        JsonStringBuffer buffer;
        JsonWriter writer;
        ASSERT_TRUE(buffer.Create());
        ASSERT_TRUE(writer.Create(buffer.GetHandle()));
        ASSERT_TRUE(writer.StartArray());
        EXPECT_FALSE(document.Accept(writer.GetHandle()));
        EXPECT_EQ(buffer.GetString(), "[") << "no part of the refused value is written";
        ASSERT_TRUE(writer.Int(4));
        ASSERT_TRUE(writer.EndArray());
        EXPECT_TRUE(writer.IsComplete());
        EXPECT_EQ(buffer.GetString(), "[4]");
    }
}

}  // namespace
}  // namespace korvex::json
