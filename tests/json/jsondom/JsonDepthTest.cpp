/*
 * Checks that nesting is bounded by kMaxJsonDepth wherever JSON is parsed, copied, written or
 * passed through raw. Two helpers build texts of an exact depth, so the tests can stand right at
 * the limit and one level past it. A refusal has to be clean: the document, the writer or the
 * target must look as it did before the call. The last test covers the writer's own level stack,
 * which may go past the limit.
 */
#include "json/jsondom/JsonDom.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace korvex::json {
namespace {

// A depth of 2 gives "[[]]", one byte for each opening level, so the bracket that opens level n +
// 1 sits at offset n.
std::string NestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// {"a":{"a":...{}...}}, `depth` objects in all.
std::string NestedObjects(std::size_t depth) {
    // The loop adds depth - 1 wrappers and the innermost object is "{}": a depth of 3 gives
    // {"a":{"a":{}}}. The depth must be at least 1, because depth - 1 is unsigned and would wrap.
    std::string text;
    for (std::size_t i = 1; i < depth; ++i) text += "{\"a\":";
    return text + "{}" + std::string(depth - 1, '}');
}

struct DeepCase {
    const char* name;
    std::string text;
    std::size_t offset;  // where the parse stops: the first container too many
};

// The recursive parser overflowed the stack on these; each must fail like any malformed text.
TEST(JsonDepth, TooDeepTextsFailToParse) {
    // The expected offsets follow from the bytes per level. An array level takes one byte, so the
    // first array too many is at kMaxJsonDepth; an object level takes the five bytes {"a": and so
    // the first object too many is at 5 * kMaxJsonDepth. The unclosed run of brackets stops at the
    // same place as the closed one, since the closing part is not reached.
    const std::vector<DeepCase> cases = {
        {"100 KB of [", std::string(100 * 1024, '['), kMaxJsonDepth},
        {"50,000 nested arrays, closed", NestedArrays(50000), kMaxJsonDepth},
        {"arrays one too deep", NestedArrays(kMaxJsonDepth + 1), kMaxJsonDepth},
        {"objects one too deep", NestedObjects(kMaxJsonDepth + 1), 5 * kMaxJsonDepth},
        // The outer array and object take two levels before the run of arrays starts at byte 8.
        {"too deep after a valid start", "[1,{\"a\":" + NestedArrays(kMaxJsonDepth) + "}]", 8 + kMaxJsonDepth - 2},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument document;
        // Gives the document content first, so that a refused parse can be seen to leave it alone.
        ASSERT_TRUE(document.Parse("{\"kept\":1}"));
        EXPECT_FALSE(document.Parse(c.text));
        // RapidJSON reports termination when the handler stops the parse, which sets the depth
        // limit apart from a syntax error.
        EXPECT_EQ(document.GetParseError(), rapidjson::kParseErrorTermination);
        EXPECT_EQ(document.GetErrorOffset(), static_cast<std::int64_t>(c.offset));
        EXPECT_EQ(document.ToText(), "{\"kept\":1}") << "a refused text leaves the earlier content";

        EXPECT_FALSE(document.ParseInsitu(c.text));
        EXPECT_EQ(document.GetParseError(), rapidjson::kParseErrorTermination);
        EXPECT_EQ(document.ToText(), "{\"kept\":1}");
    }
}

TEST(JsonDepth, AtTheLimitParsesCopiesAndWrites) {
    for (const std::string& text : {NestedArrays(kMaxJsonDepth), NestedObjects(kMaxJsonDepth)}) {
        SCOPED_TRACE(text.substr(0, 12));
        JsonDocument deep;
        ASSERT_TRUE(deep.Parse(text));
        EXPECT_EQ(deep.ToText(), text);
        JsonDocument inPlace;
        ASSERT_TRUE(inPlace.ParseInsitu(text));
        EXPECT_EQ(inPlace.ToText(), text);

        JsonDocument copy;
        ASSERT_TRUE(copy.Create());
        ASSERT_TRUE(copy.Copy(deep.GetHandle(), copy.GetAllocator()).HasHandle());
        EXPECT_EQ(copy.ToText(), text);

        // The limit applies to the value handed in, not to the depth it ends up at: inside the
        // holder these values reach past kMaxJsonDepth. That is why the parts are written one by
        // one and the holder is not written as a whole.
        JsonDocument holder;
        ASSERT_TRUE(holder.Parse("{\"list\":[]}"));
        ASSERT_TRUE(holder.AddMember("deep", deep.GetHandle(), holder.GetAllocator()).HasHandle());
        ASSERT_TRUE(holder.FindMember("list").PushBack(deep.GetHandle(), holder.GetAllocator()).HasHandle());
        ASSERT_TRUE(holder.GetValueByPointerWithDefault("/fallback", deep.GetHandle()).HasHandle());
        EXPECT_EQ(holder.FindMember("deep").ToText(), text);
        EXPECT_EQ(holder.GetValueByPointer("/list/0").ToText(), text);
        EXPECT_EQ(holder.FindMember("fallback").ToText(), text);
    }
}

// Values put together by code can grow past the limit; such a value is then neither copied nor
// written, so no walk recurses deeper than the limit.
TEST(JsonDepth, ValuesBuiltTooDeepAreNeitherCopiedNorWritten) {
    JsonDocument tooDeep;
    ASSERT_TRUE(tooDeep.Parse("[]"));
    JsonDocument limit;
    ASSERT_TRUE(limit.Parse(NestedArrays(kMaxJsonDepth)));
    // The pushed value is exactly at the limit and is accepted; with the outer array around it the
    // result is kMaxJsonDepth + 1 levels deep.
    ASSERT_TRUE(tooDeep.PushBack(limit.GetHandle(), tooDeep.GetAllocator()).HasHandle());
    EXPECT_EQ(tooDeep.GetAt(0).ToText(), NestedArrays(kMaxJsonDepth)) << "the part within the limit still writes";
    // Refused output is an empty string, not a text cut off at the limit.
    EXPECT_EQ(tooDeep.ToText(), "");

    JsonStringBuffer buffer;
    JsonWriter writer;
    ASSERT_TRUE(buffer.Create());
    ASSERT_TRUE(writer.Create(buffer.GetHandle()));
    ASSERT_TRUE(writer.StartArray());
    // The buffer ending as exactly "[]" shows that no part of the refused value had been written.
    EXPECT_FALSE(tooDeep.Accept(writer.GetHandle()));
    ASSERT_TRUE(writer.EndArray()) << "a refused value leaves the writer as it was";
    EXPECT_EQ(buffer.GetString(), "[]");

    JsonDocument target;
    ASSERT_TRUE(target.Parse("{\"list\":[]}"));
    JsonAllocator* allocator = target.GetAllocator();
    const JsonValueHandle source = tooDeep.GetHandle();
    EXPECT_FALSE(target.AddMember("x", source, allocator).HasHandle());
    EXPECT_FALSE(target.FindMember("list").PushBack(source, allocator).HasHandle());
    EXPECT_FALSE(target.FindMember("list").Copy(source, allocator).HasHandle());
    // On refusal the member "y" must not be left behind as a null, which the final comparison
    // would show.
    EXPECT_FALSE(target.GetValueByPointerWithDefault("/y", source).HasHandle());
    EXPECT_EQ(target.ToText(), "{\"list\":[]}");
}

TEST(JsonDepth, RawValuesAreBoundedLikeDocuments) {
    JsonStringBuffer buffer;
    JsonWriter writer;
    ASSERT_TRUE(buffer.Create());
    ASSERT_TRUE(writer.Create(buffer.GetHandle()));
    ASSERT_TRUE(writer.StartArray());
    EXPECT_FALSE(writer.RawValue(std::string(100 * 1024, '['), JsonKind::Array));
    EXPECT_FALSE(writer.RawValue(NestedArrays(50000), JsonKind::Array));
    EXPECT_FALSE(writer.RawValue(NestedArrays(kMaxJsonDepth + 1), JsonKind::Array));
    // The raw text is measured by itself: the array already open around it does not count, so the
    // finished buffer is one level deeper than the limit.
    EXPECT_TRUE(writer.RawValue(NestedArrays(kMaxJsonDepth), JsonKind::Array));
    ASSERT_TRUE(writer.EndArray());
    EXPECT_EQ(buffer.GetString(), "[" + NestedArrays(kMaxJsonDepth) + "]");
}

TEST(JsonDepth, AHugeLevelReservationIsCapped) {
    JsonStringBuffer buffer;
    JsonWriter writer;
    ASSERT_TRUE(buffer.Create());
    // Taken literally, this would reserve room for more than two billion levels. The loops then
    // open more levels than kMaxJsonDepth to show that the cap is on the reservation and not on
    // how deep the writer can go.
    ASSERT_TRUE(writer.Create(buffer.GetHandle(), INT_MAX));
    for (std::size_t i = 0; i < kMaxJsonDepth + 10; ++i) ASSERT_TRUE(writer.StartArray());
    for (std::size_t i = 0; i < kMaxJsonDepth + 10; ++i) ASSERT_TRUE(writer.EndArray());
    EXPECT_EQ(buffer.GetString(), NestedArrays(kMaxJsonDepth + 10)) << "the level stack still grows";
}

}  // namespace
}  // namespace korvex::json
