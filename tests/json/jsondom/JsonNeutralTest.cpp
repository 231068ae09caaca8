/*
 * Checks that the JSON wrappers stay harmless while they hold no handle: getters give a fixed
 * neutral result, and calls that would change or write something do nothing. Value methods are run
 * from a table of grouped lambdas against one empty value, while a second, parsed document
 * supplies a real allocator and source value. That document is compared with its original text at
 * the end, so a call that reached it by mistake would show. Documents, writers and buffers are
 * then called directly without a successful create or parse before them.
 */
#include "json/jsondom/JsonDom.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvex::json {
namespace {

// Every method of an object without handle gives its neutral result and does nothing.
struct NeutralCase {
    // Printed on failure. It names the group of calls, not the single method that broke the chain.
    const char* name;
    // True when the whole && chain held; the chain stops at the first wrong result, so later calls
    // in that group are then not run.
    std::function<bool(const JsonValue&)> holds;
};

TEST(JsonNeutral, ValueWithoutHandle) {
    // A real allocator and value, so that a method could act if it ignored the missing handle.
    JsonDocument other;
    // Parsing has to come before the two getters below, because a document without content gives
    // nullptr for both its allocator and its handle.
    ASSERT_TRUE(other.Parse("{\"k\":[1]}"));
    JsonAllocator* allocator = other.GetAllocator();
    const JsonValueHandle source = other.GetHandle();
    // Setters and adders normally return a view for chaining; their neutral result is a value
    // without handle.
    const auto none = [](const JsonValue& v) { return !v.HasHandle(); };

    const std::vector<NeutralCase> cases = {
        {"GetType", [](const JsonValue& v) { return v.GetType() == -1; }},
        {"Tests", [](const JsonValue& v) {
             return !v.IsNull() && !v.IsFalse() && !v.IsTrue() && !v.IsBool() && !v.IsObject() && !v.IsArray()
                 && !v.IsNumber() && !v.IsInt() && !v.IsUint() && !v.IsInt64() && !v.IsUint64() && !v.IsDouble()
                 && !v.IsString() && !v.IsLosslessDouble() && !v.IsFloat() && !v.IsLosslessFloat();
         }},
        {"Getters", [](const JsonValue& v) {
             return !v.GetBool() && v.GetInt() == 0 && v.GetInt64() == 0 && v.GetDouble() == 0.0 && v.GetFloat() == 0.0f
                 && v.GetString().empty();
         }},
        {"Setters", [&](const JsonValue& v) {
             return none(v.SetNull()) && none(v.SetObject()) && none(v.SetArray()) && none(v.SetBool(true))
                 && none(v.SetInt(1)) && none(v.SetInt64(1)) && none(v.SetDouble(1)) && none(v.SetFloat(1))
                 && none(v.SetString("x", allocator));
         }},
        {"Members", [&](const JsonValue& v) {
             // Both vectors start with an entry, so finding them empty afterwards proves that
             // GetMembers clears its outputs even when there is nothing to list.
             std::vector<std::string> names{"stale"};
             std::vector<JsonValue> values(1);
             // IsObjectEmpty is false although the count is 0: without a handle there is no object
             // that could be empty.
             return v.GetMemberCount() == 0 && !v.IsObjectEmpty() && v.GetMembers(&names, &values) == 0
                 && names.empty() && values.empty() && !v.HasMember("k") && none(v.FindMember("k"))
                 && none(v.AddMember("k", source, allocator)) && none(v.AddMemberNull("k", allocator))
                 && none(v.AddMemberArray("k", allocator)) && none(v.AddMemberObject("k", allocator))
                 && none(v.AddMemberBool("k", true, allocator)) && none(v.AddMemberInt("k", 1, allocator))
                 && none(v.AddMemberInt64("k", 1, allocator)) && none(v.AddMemberFloat("k", 1, allocator))
                 && none(v.AddMemberDouble("k", 1, allocator)) && none(v.AddMemberString("k", "x", allocator))
                 && !v.RemoveMember("k") && !v.EraseMember("k");
         }},
        {"Arrays", [&](const JsonValue& v) {
             // These two return nothing, so the check is only that the calls come back without a
             // handle to work on.
             v.Clear();
             v.RemoveAllMembers();
             // As with objects, size 0 does not make IsEmpty true here.
             return v.GetSize() == 0 && !v.IsEmpty() && none(v.GetAt(0)) && none(v.PushBack(source, allocator))
                 && none(v.PushBackNull(allocator)) && none(v.PushBackObject(allocator))
                 && none(v.PushBackArray(allocator)) && none(v.PushBackBool(true, allocator))
                 && none(v.PushBackInt(1, allocator)) && none(v.PushBackInt64(1, allocator))
                 && none(v.PushBackFloat(1, allocator)) && none(v.PushBackDouble(1, allocator))
                 && none(v.PushBackString("x", allocator)) && none(v.PopBack()) && none(v.Erase(0, 0));
         }},
        {"WholeValues", [&](const JsonValue& v) {
             // The writer is a working one, so Accept can fail only because of the value, and the
             // empty buffer shows that nothing was written.
             JsonStringBuffer buffer;
             JsonWriter writer;
             buffer.Create();
             writer.Create(buffer.GetHandle());
             return none(v.Swap(source)) && none(v.Copy(source, allocator)) && !v.Accept(writer.GetHandle())
                 && v.ToText().empty() && buffer.GetString().empty();
         }},
    };
    const JsonValue empty;
    // EXPECT rather than ASSERT, so one failing group does not hide the others.
    for (const NeutralCase& c : cases) EXPECT_TRUE(c.holds(empty)) << c.name;
    EXPECT_EQ(other.ToText(), "{\"k\":[1]}") << "the other document was not touched";
}

// Asking a document for values must not bring its content into being; the handle is still null
// after the lookups, including the one that normally creates the path.
TEST(JsonNeutral, DocumentWithoutDocument) {
    JsonDocument document;
    EXPECT_EQ(document.GetHandle(), nullptr);
    EXPECT_EQ(document.GetType(), -1);
    EXPECT_EQ(document.GetParseError(), 1);
    // -1 cannot be mistaken for a real position, since 0 is the offset of an error at the first
    // byte.
    EXPECT_EQ(document.GetErrorOffset(), -1);
    EXPECT_EQ(document.GetAllocator(), nullptr);
    // Preset to a value the call would not leave by chance, so the 0 below proves that the output
    // is written even on this path.
    std::size_t unresolved = 99;
    EXPECT_FALSE(document.GetValueByPointer("/a", &unresolved).HasHandle());
    EXPECT_EQ(unresolved, 0u);
    EXPECT_FALSE(document.CreateValueByPointer("/a").HasHandle());
    JsonValue fallback;
    ASSERT_TRUE(fallback.Create(JsonKind::True));
    EXPECT_FALSE(document.GetValueByPointerWithDefault("/a", fallback.GetHandle()).HasHandle());
    // The fallback was made here by Create, so it is also released here; the document did not take
    // it over.
    fallback.Destroy();
    EXPECT_EQ(document.GetHandle(), nullptr) << "only create and parse make a document";
    document.Destroy();
    EXPECT_EQ(document.GetHandle(), nullptr);
}

TEST(JsonNeutral, WriterAndBufferWithoutHandle) {
    JsonWriter writer;
    // With || the next call runs only while the earlier ones gave false, so passing means that
    // each call in the chain was made and refused.
    EXPECT_FALSE(writer.Null() || writer.StartObject() || writer.StartArray() || writer.Bool(true) || writer.Int(1)
                 || writer.Int64(1) || writer.Double(1) || writer.RawNumber("1") || writer.String("x")
                 || writer.Key("x") || writer.EndObject() || writer.EndArray() || writer.RawValue("1", JsonKind::Number)
                 || writer.IsComplete());
    EXPECT_EQ(writer.GetMaxDecimalPlaces(), 0);
    writer.SetMaxDecimalPlaces(3);
    writer.Flush();
    writer.Reset(nullptr);
    EXPECT_FALSE(writer.Create(nullptr)) << "a writer needs a buffer";
    EXPECT_EQ(writer.GetHandle(), nullptr);

    JsonStringBuffer buffer;
    buffer.Put('x');
    buffer.PutUnsafe('x');
    buffer.Reserve(10);
    buffer.Pop(1);
    buffer.Clear();
    buffer.ShrinkToFit();
    buffer.Flush();
    // A null result means there is no room to copy into, so callers have to test the pointer
    // first.
    EXPECT_EQ(buffer.Push(1), nullptr);
    EXPECT_EQ(buffer.PushUnsafe(1), nullptr);
    EXPECT_EQ(buffer.GetString(), "");
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_EQ(buffer.GetLength(), 0u);
    buffer.Destroy();
    EXPECT_EQ(buffer.GetHandle(), nullptr);
}

}  // namespace
}  // namespace korvex::json
