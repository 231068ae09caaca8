/*
 * Covers producing JSON text: a writer appends tokens to a string buffer and checks that each call
 * fits the state it is in. A call that is out of order or has an invalid value returns false, adds
 * nothing and leaves the writer usable, so the tests mix refused calls with good ones and compare
 * the final text. The buffer must be created first, because the writer is attached to its handle.
 * The buffer's own byte operations and the one-call conversion of a value to text are tested at
 * the end.
 */
#include "json/jsondom/JsonDom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace korvex::json {
namespace {

// GoogleTest builds a new fixture for each test, so tests share neither written text nor writer
// state.
class JsonWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters, since the writer needs the buffer's handle. A failed ASSERT in SetUp
        // also keeps the test body from running.
        ASSERT_TRUE(buffer.Create());
        ASSERT_TRUE(writer.Create(buffer.GetHandle()));
    }

    // Declared before the writer and therefore destroyed after it, so the writer does not outlive
    // the buffer it writes to.
    JsonStringBuffer buffer;
    JsonWriter writer;
};

TEST_F(JsonWriterTest, WritesACommandWithTheIdLast) {
    ASSERT_TRUE(writer.StartObject());
    ASSERT_TRUE(writer.Key("method"));
    ASSERT_TRUE(writer.String("Page.navigate"));
    ASSERT_TRUE(writer.Key("params"));
    ASSERT_TRUE(writer.StartObject());
    {
        // The writer copies its texts, so they may go at once.
        std::string url = "u";
        ASSERT_TRUE(writer.Key("url"));
        ASSERT_TRUE(writer.String(url));
        url.assign("changed");
    }
    ASSERT_TRUE(writer.EndObject());
    // The inner object is closed but the root is still open; only closing the root completes the
    // text.
    EXPECT_FALSE(writer.IsComplete());
    ASSERT_TRUE(writer.Key("id"));
    ASSERT_TRUE(writer.Int64(7));
    ASSERT_TRUE(writer.EndObject());
    EXPECT_TRUE(writer.IsComplete());
    EXPECT_EQ(buffer.GetString(), "{\"method\":\"Page.navigate\",\"params\":{\"url\":\"u\"},\"id\":7}");
}

TEST_F(JsonWriterTest, ScalarsAndEscapes) {
    ASSERT_TRUE(writer.StartArray());
    EXPECT_TRUE(writer.Int64(-1));
    EXPECT_TRUE(writer.Int64(std::numeric_limits<std::int64_t>::min()));
    // Written as a subtraction because 2147483648 alone does not fit an int.
    EXPECT_TRUE(writer.Int(-2147483647 - 1));
    EXPECT_TRUE(writer.Bool(false));
    EXPECT_TRUE(writer.Null());
    EXPECT_TRUE(writer.Double(0.5));
    EXPECT_FALSE(writer.Double(std::nan(""))) << "JSON has no NaN";
    EXPECT_FALSE(writer.Double(std::numeric_limits<double>::infinity()));
    // The length is given because the text contains a zero byte; without it the string would end
    // after five of its seven bytes.
    EXPECT_TRUE(writer.String(std::string("q\"\\\n\x01\0z", 7)));
    EXPECT_TRUE(writer.String("\xe4\xb8\xad"));
    EXPECT_TRUE(writer.EndArray());
    // The refused doubles left no trace, not even a comma between 0.5 and the string.
    EXPECT_EQ(buffer.GetString(),
              "[-1,-9223372036854775808,-2147483648,false,null,0.5,\"q\\\"\\\\\\n\\u0001\\u0000z\",\"\xe4\xb8\xad\"]");
}

// Each refusal keeps the state as it was: after the failed EndObject the key "k" still accepts its
// value, and the text closes normally.
TEST_F(JsonWriterTest, OutOfOrderCallsAreRefusedAndLeaveValidOutput) {
    ASSERT_TRUE(writer.StartObject());
    EXPECT_FALSE(writer.Int(1)) << "a key is due";
    EXPECT_FALSE(writer.StartArray()) << "a key is due";
    EXPECT_FALSE(writer.EndArray()) << "no array is open";
    ASSERT_TRUE(writer.Key("k"));
    EXPECT_FALSE(writer.EndObject()) << "the key still wants its value";
    ASSERT_TRUE(writer.StartArray());
    EXPECT_FALSE(writer.EndObject()) << "an array is open";
    ASSERT_TRUE(writer.EndArray());
    ASSERT_TRUE(writer.EndObject());
    EXPECT_FALSE(writer.Null()) << "one root only";
    EXPECT_FALSE(writer.EndObject());
    EXPECT_EQ(buffer.GetString(), "{\"k\":[]}");
}

TEST_F(JsonWriterTest, NonFiniteDoublesAreRefusedWithoutAByte) {
    ASSERT_TRUE(writer.StartObject());
    ASSERT_TRUE(writer.Key("x"));
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(writer.Double(bad)) << bad;
    }
    EXPECT_EQ(buffer.GetString(), "{\"x\"") << "the colon comes with the value";
    ASSERT_TRUE(writer.Double(-0.5)) << "the key still waits for its value";
    ASSERT_TRUE(writer.EndObject());
    EXPECT_EQ(buffer.GetString(), "{\"x\":-0.5}");
}

struct RawCase {
    const char* text;
    // The kind the caller claims for the text; a number that is no kind, such as 9, is refused
    // even with valid text.
    int kind;
    bool written;
};

TEST_F(JsonWriterTest, RawValuesAndNumbersMustBeValid) {
    ASSERT_TRUE(writer.StartArray());
    const RawCase values[] = {
        {"{\"a\":[1,2]}", JsonKind::Object, true},
        {"\"s\"", JsonKind::String, true},
        {"{\"a\":", JsonKind::Object, false},
        {"1] , [2", JsonKind::Number, false},
        {"", JsonKind::Null, false},
        {"null", 9, false},
    };
    // "1] , [2" would look well formed once pasted into the open array, giving [1] , [2], so the
    // text has to be checked as one value on its own.
    for (const RawCase& c : values) EXPECT_EQ(writer.RawValue(c.text, c.kind), c.written) << c.text;
    const RawCase numbers[] = {
        {"-0.5e+10", JsonKind::Number, true},
        {"12345678901234567890123", JsonKind::Number, true},
        {"01", JsonKind::Number, false},
        {"1.", JsonKind::Number, false},
        {"1e", JsonKind::Number, false},
        {"-", JsonKind::Number, false},
        {"1,2", JsonKind::Number, false},
        {"NaN", JsonKind::Number, false},
    };
    // JSON allows no leading zero and wants digits after the point and after the exponent sign or
    // letter.
    for (const RawCase& c : numbers) EXPECT_EQ(writer.RawNumber(c.text), c.written) << c.text;
    ASSERT_TRUE(writer.EndArray());
    // Accepted texts are kept as given: the plus sign stays, and the 23-digit number is not
    // rounded although it exceeds 64 bits.
    EXPECT_EQ(buffer.GetString(), "[{\"a\":[1,2]},\"s\",-0.5e+10,12345678901234567890123]");
}

TEST_F(JsonWriterTest, DecimalPlacesAndReset) {
    EXPECT_EQ(writer.GetMaxDecimalPlaces(), 324);
    writer.SetMaxDecimalPlaces(2);
    EXPECT_EQ(writer.GetMaxDecimalPlaces(), 2);
    ASSERT_TRUE(writer.Double(3.14159));
    EXPECT_EQ(buffer.GetString(), "3.14");

    JsonStringBuffer second;
    ASSERT_TRUE(second.Create());
    // Reset moves the writer to another buffer and forgets the finished root, so a new value may
    // start; the first buffer keeps its text.
    writer.Reset(second.GetHandle());
    EXPECT_FALSE(writer.IsComplete());
    ASSERT_TRUE(writer.Int(5));
    EXPECT_EQ(second.GetString(), "5");
    EXPECT_EQ(buffer.GetString(), "3.14");

    // Create again on the first buffer: an earlier writer is released.
    ASSERT_TRUE(writer.Create(buffer.GetHandle(), 4));
    ASSERT_TRUE(writer.String("x"));
    // Creating a writer does not clear the buffer, so the new root follows directly after the old
    // one.
    EXPECT_EQ(buffer.GetString(), "3.14\"x\"");
}

TEST(JsonStringBufferTest, BytesComeAndGo) {
    JsonStringBuffer buffer;
    ASSERT_TRUE(buffer.Create());
    buffer.Put('a');
    buffer.PutUnsafe('b');  // without a Reserve before it
    buffer.Reserve(2);
    buffer.PutUnsafe('c');
    // Push counts the three bytes at once, so they have to be filled before the text is read.
    char* room = buffer.Push(3);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "def", 3);
    std::memcpy(buffer.PushUnsafe(1), "g", 1);
    EXPECT_EQ(buffer.GetString(), "abcdefg");
    EXPECT_EQ(buffer.GetSize(), 7u);
    EXPECT_EQ(buffer.GetLength(), 7u);
    buffer.Pop(2);
    EXPECT_EQ(buffer.GetString(), "abcde");
    // Asking for more than the five bytes left empties the buffer instead of running below its
    // start.
    buffer.Pop(100);
    EXPECT_EQ(buffer.GetString(), "");
    // An impossible size gives null, and the buffer still works, as the next Put shows.
    EXPECT_EQ(buffer.Push(std::numeric_limits<std::size_t>::max()), nullptr);
    buffer.Put('z');
    buffer.ShrinkToFit();
    buffer.Flush();
    EXPECT_EQ(buffer.GetString(), "z");
    buffer.Clear();
    EXPECT_EQ(buffer.GetSize(), 0u);
    ASSERT_TRUE(buffer.Create());
    EXPECT_EQ(buffer.GetString(), "") << "create starts a new buffer";

    JsonStringBuffer moved = std::move(buffer);
    EXPECT_NE(moved.GetHandle(), nullptr);
}

TEST(JsonToText, CompactTextOfAnyValue) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("{ \"a\" : [ 1 , 2.5 , \"x\" ] , \"b\" : { } }"));
    EXPECT_EQ(document.ToText(), "{\"a\":[1,2.5,\"x\"],\"b\":{}}");
    EXPECT_EQ(document.FindMember("a").ToText(), "[1,2.5,\"x\"]");
    EXPECT_EQ(document.GetValueByPointer("/a/2").ToText(), "\"x\"");
    document.FindMember("b").SetDouble(std::numeric_limits<double>::infinity());
    // The whole text is dropped, not cut off at the bad member, so a caller cannot mistake part of
    // it for a result.
    EXPECT_EQ(document.ToText(), "") << "a value that cannot be written gives an empty text";
}

}  // namespace
}  // namespace korvex::json
