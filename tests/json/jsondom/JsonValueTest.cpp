/*
 * Exercises values inside parsed or newly created documents: their kinds, reading and setting
 * scalars, editing objects and arrays, and swapping, copying and writing whole values. A value
 * object is a view on a slot in the document, so changes made through it appear in the document's
 * text, which the tests use as the main proof. Calls that build text, members or elements take an
 * allocator, normally that of the document being changed. Refused calls return a value without
 * handle and leave the content as it was. The last test covers values created on their own, which
 * their maker has to destroy.
 */
#include "json/jsondom/JsonDom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex::json {
namespace {

// The numbers sit at type limits: 4000000000 is above the int maximum 2147483647 but below 2^32,
// big is 2^63 - 1, and 1e300 is far past the largest float.
constexpr const char* kSample =
    "{\"n\":null,\"f\":false,\"t\":true,\"o\":{},\"a\":[],\"s\":\"x\",\"i\":-5,\"u\":4000000000,"
    "\"big\":9223372036854775807,\"d\":1.5,\"huge\":1e300}";

// One row per member of the sample. The number tests are listed separately because they overlap,
// while the other tests follow from the type alone.
struct KindCase {
    const char* pointer;
    int type;
    // Several may be true at once: -5 is both int and int64, and 4000000000 is uint, int64 and
    // uint64 but not int. Integers are not doubles here, even where a double could hold them.
    bool isInt, isUint, isInt64, isUint64, isDouble, isFloat;
};

TEST(JsonValueKinds, TypeAndTestsFollowTheValue) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse(kSample));
    const std::vector<KindCase> cases = {
        {"/n", JsonKind::Null, false, false, false, false, false, false},
        {"/f", JsonKind::False, false, false, false, false, false, false},
        {"/t", JsonKind::True, false, false, false, false, false, false},
        {"/o", JsonKind::Object, false, false, false, false, false, false},
        {"/a", JsonKind::Array, false, false, false, false, false, false},
        {"/s", JsonKind::String, false, false, false, false, false, false},
        {"/i", JsonKind::Number, true, false, true, false, false, false},
        {"/u", JsonKind::Number, false, true, true, true, false, false},
        {"/big", JsonKind::Number, false, false, true, true, false, false},
        {"/d", JsonKind::Number, false, false, false, false, true, true},
        {"/huge", JsonKind::Number, false, false, false, false, true, false},
    };
    for (const KindCase& c : cases) {
        const JsonValue value = document.GetValueByPointer(c.pointer);
        // A wrong pointer would give a value without handle, whose tests are all false, so the row
        // stops here with its pointer named.
        ASSERT_TRUE(value.HasHandle()) << c.pointer;
        EXPECT_EQ(value.GetType(), c.type) << c.pointer;
        EXPECT_EQ(value.IsNull(), c.type == JsonKind::Null) << c.pointer;
        EXPECT_EQ(value.IsFalse(), c.type == JsonKind::False) << c.pointer;
        EXPECT_EQ(value.IsTrue(), c.type == JsonKind::True) << c.pointer;
        // False and True are two kinds of their own, so IsBool has to cover both.
        EXPECT_EQ(value.IsBool(), c.type == JsonKind::False || c.type == JsonKind::True) << c.pointer;
        EXPECT_EQ(value.IsObject(), c.type == JsonKind::Object) << c.pointer;
        EXPECT_EQ(value.IsArray(), c.type == JsonKind::Array) << c.pointer;
        EXPECT_EQ(value.IsString(), c.type == JsonKind::String) << c.pointer;
        EXPECT_EQ(value.IsNumber(), c.type == JsonKind::Number) << c.pointer;
        EXPECT_EQ(value.IsInt(), c.isInt) << c.pointer;
        EXPECT_EQ(value.IsUint(), c.isUint) << c.pointer;
        EXPECT_EQ(value.IsInt64(), c.isInt64) << c.pointer;
        EXPECT_EQ(value.IsUint64(), c.isUint64) << c.pointer;
        EXPECT_EQ(value.IsDouble(), c.isDouble) << c.pointer;
        EXPECT_EQ(value.IsFloat(), c.isFloat) << c.pointer;
    }
    // 1.5 is exact in binary and survives the trip through float; 1e300 is out of float range.
    EXPECT_TRUE(document.GetValueByPointer("/d").IsLosslessFloat());
    EXPECT_FALSE(document.GetValueByPointer("/huge").IsLosslessFloat());
    EXPECT_TRUE(document.GetValueByPointer("/i").IsLosslessDouble());
    // 2^63 - 1 needs 63 significant bits and a double has 53, so it would turn into 2^63.
    EXPECT_FALSE(document.GetValueByPointer("/big").IsLosslessDouble());
    EXPECT_FALSE(document.GetValueByPointer("/s").IsLosslessDouble());
}

// Expected result of each getter for one member, whether or not the getter suits the kind.
struct GetterCase {
    const char* pointer;
    bool asBool;
    // 0 when the number does not fit, as for 4000000000, rather than a wrapped value. A fraction
    // is cut off: 1.5 gives 1.
    int asInt;
    std::int64_t asInt64;
    // Large integers are rounded, not refused: for 2^63 - 1 both the getter and the literal in the
    // table give 2^63.
    double asDouble;
    // A number past the float range gives 0, not infinity, as the 1e300 row shows.
    float asFloat;
    const char* asString;
};

// Getters on values of another kind never fail: they give what fits, else the neutral result.
TEST(JsonValueScalars, GettersAcrossKinds) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse(kSample));
    const std::vector<GetterCase> cases = {
        {"/t", true, 0, 0, 0.0, 0.0f, ""},
        {"/s", false, 0, 0, 0.0, 0.0f, "x"},
        {"/i", false, -5, -5, -5.0, -5.0f, ""},
        {"/u", false, 0, 4000000000, 4e9, 4e9f, ""},
        {"/big", false, 0, 9223372036854775807, 9223372036854775807.0, 9223372036854775807.0f, ""},
        {"/d", false, 1, 1, 1.5, 1.5f, ""},
        {"/huge", false, 0, 0, 1e300, 0.0f, ""},
        {"/o", false, 0, 0, 0.0, 0.0f, ""},
    };
    for (const GetterCase& c : cases) {
        const JsonValue value = document.GetValueByPointer(c.pointer);
        // Only the kind True reads as true; a number such as -5 gives false, although it is not
        // zero.
        EXPECT_EQ(value.GetBool(), c.asBool) << c.pointer;
        EXPECT_EQ(value.GetInt(), c.asInt) << c.pointer;
        EXPECT_EQ(value.GetInt64(), c.asInt64) << c.pointer;
        EXPECT_EQ(value.GetDouble(), c.asDouble) << c.pointer;
        EXPECT_EQ(value.GetFloat(), c.asFloat) << c.pointer;
        EXPECT_EQ(value.GetString(), c.asString) << c.pointer;
    }
}

// Uses one array element per setter. Each setter returns a view on the changed value, so the
// result can be read back in the same expression, and the text of the whole array then shows that
// the document itself was changed.
TEST(JsonValueScalars, SettersChangeTheValueInPlace) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("[0,0,0,0,0,0,0,0,0]"));
    JsonAllocator* allocator = document.GetAllocator();
    EXPECT_TRUE(document.GetAt(0).SetNull().IsNull());
    EXPECT_TRUE(document.GetAt(1).SetObject().IsObject());
    EXPECT_TRUE(document.GetAt(2).SetArray().IsArray());
    EXPECT_TRUE(document.GetAt(3).SetBool(true).IsTrue());
    EXPECT_EQ(document.GetAt(4).SetInt(-7).GetInt(), -7);
    EXPECT_EQ(document.GetAt(5).SetInt64(-1).GetInt64(), -1);
    // 0.25 and 2.5 are exact in binary, so equality holds and the text comes out short.
    EXPECT_EQ(document.GetAt(6).SetDouble(0.25).GetDouble(), 0.25);
    EXPECT_EQ(document.GetAt(7).SetFloat(2.5f).GetFloat(), 2.5f);
    // Chinese text and an emoji stay as their UTF-8 bytes.
    EXPECT_EQ(document.GetAt(8).SetString("\xe4\xb8\xad\xf0\x9f\x98\x80", allocator).GetString(),
              "\xe4\xb8\xad\xf0\x9f\x98\x80");
    // The refusal leaves the earlier text in place, as the array text below shows.
    EXPECT_FALSE(document.GetAt(8).SetString("x", nullptr).HasHandle()) << "a string needs an allocator";
    EXPECT_EQ(document.ToText(), "[null,{},[],true,-7,-1,0.25,2.5,\"\xe4\xb8\xad\xf0\x9f\x98\x80\"]");

    // A string set from the value's own text.
    const JsonValue text = document.GetAt(8);
    // A copy, so the source text does not depend on the memory that SetString replaces. Its first
    // three bytes are exactly one character; another cut could split a UTF-8 sequence.
    const std::string own = text.GetString();
    EXPECT_EQ(text.SetString(own.substr(0, 3), allocator).GetString(), "\xe4\xb8\xad");
}

TEST(JsonValueMembers, AddFindRemove) {
    JsonDocument document;
    ASSERT_TRUE(document.Create());
    JsonAllocator* allocator = document.GetAllocator();
    EXPECT_FALSE(document.AddMemberInt("early", 1, allocator).HasHandle()) << "a new root is null, not an object";
    // Members can be added only once the root has been turned into an object.
    document.SetObject();
    EXPECT_TRUE(document.IsObjectEmpty());
    // Each call returns the object and not the new member, which is what lets the chain go on
    // adding to the same root.
    const JsonValue root = document.AddMemberNull("n", allocator)
                               .AddMemberBool("b", true, allocator)
                               .AddMemberInt("i", -1, allocator)
                               .AddMemberInt64("l", 9007199254740993, allocator)
                               .AddMemberDouble("d", 0.5, allocator)
                               .AddMemberFloat("f", 1.5f, allocator)
                               .AddMemberString("s", "a\"b", allocator)
                               .AddMemberArray("a", allocator)
                               .AddMemberObject("o", allocator);
    EXPECT_EQ(root.GetHandle(), document.GetHandle()) << "member additions return the object";
    // Members are written in the order they were added. 9007199254740993 is 2^53 + 1 and would end
    // in 2 if it passed through a double.
    EXPECT_EQ(document.ToText(),
              "{\"n\":null,\"b\":true,\"i\":-1,\"l\":9007199254740993,\"d\":0.5,\"f\":1.5,\"s\":\"a\\\"b\",\"a\":[],\"o\":{}}");
    EXPECT_EQ(document.GetMemberCount(), 9u);
    EXPECT_FALSE(document.IsObjectEmpty());

    std::vector<std::string> names;
    std::vector<JsonValue> values;
    // Either output may be null when the caller wants only the other one; the count is returned in
    // both cases.
    EXPECT_EQ(document.GetMembers(&names, nullptr), 9u);
    EXPECT_EQ(names, (std::vector<std::string>{"n", "b", "i", "l", "d", "f", "s", "a", "o"}));
    EXPECT_EQ(document.GetMembers(nullptr, &values), 9u);
    ASSERT_EQ(values.size(), 9u);
    // Values come in the same order as names, so index 2 is the member "i".
    EXPECT_EQ(values[2].GetInt(), -1);

    EXPECT_TRUE(document.HasMember("s"));
    EXPECT_FALSE(document.HasMember("S"));
    EXPECT_EQ(document.FindMember("s").GetString(), "a\"b");
    EXPECT_FALSE(document.FindMember("missing").HasHandle());
    // A failed lookup can be chained: the missing handle is passed on instead of causing a
    // failure.
    EXPECT_FALSE(document.FindMember("s").FindMember("x").HasHandle()) << "a string has no members";

    // EraseMember keeps the order; RemoveMember moves the last member into the gap.
    EXPECT_TRUE(document.EraseMember("n"));
    EXPECT_TRUE(document.RemoveMember("b"));
    EXPECT_FALSE(document.RemoveMember("b"));
    document.GetMembers(&names, nullptr);
    // Erasing "n" leaves b, i, l, d, f, s, a, o; removing "b" then moves "o" to the front. The
    // names vector still held nine entries, so GetMembers replaces its content and does not
    // append.
    EXPECT_EQ(names, (std::vector<std::string>{"o", "i", "l", "d", "f", "s", "a"}));
    document.RemoveAllMembers();
    EXPECT_TRUE(document.IsObjectEmpty());
}

// The source document ends with the inner block, before the target is read, so a copy that still
// pointed into the source's memory would be exposed.
TEST(JsonValueMembers, AddedValuesAreCopiesThatOutliveTheirSource) {
    JsonDocument target;
    ASSERT_TRUE(target.Parse("{}"));
    {
        JsonDocument source;
        // RapidJSON keeps short strings inside the value itself. The text is long enough to live
        // in allocator memory, so the copy has to duplicate its bytes as well.
        ASSERT_TRUE(source.Parse("{\"inner\":{\"name\":\"a fairly long text that is not inlined\"}}"));
        const JsonValue inner = source.FindMember("inner");
        // The copy is made with the target's allocator, so its memory lasts as long as the target
        // does.
        target.AddMember("copy", inner.GetHandle(), target.GetAllocator());
        target.PushBack(inner.GetHandle(), target.GetAllocator());  // not an array: nothing happens
        // RapidJSON's own AddMember moves the value and leaves null behind; here the source must
        // stay intact.
        EXPECT_EQ(source.ToText(), "{\"inner\":{\"name\":\"a fairly long text that is not inlined\"}}");
        // Changed after the copy was taken, so it must not show up in the target.
        inner.FindMember("name").SetInt(1);
    }
    EXPECT_EQ(target.ToText(), "{\"copy\":{\"name\":\"a fairly long text that is not inlined\"}}");

    // A document added into itself.
    target.AddMember("self", target.GetHandle(), target.GetAllocator());
    // The copy is taken before the member is added: "self" holds only "copy" and does not contain
    // itself.
    EXPECT_EQ(target.ToText(),
              "{\"copy\":{\"name\":\"a fairly long text that is not inlined\"},"
              "\"self\":{\"copy\":{\"name\":\"a fairly long text that is not inlined\"}}}");
}

TEST(JsonValueArrays, PushGetPopErase) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("[]"));
    JsonAllocator* allocator = document.GetAllocator();
    EXPECT_TRUE(document.IsEmpty());
    const JsonValue array = document.PushBackNull(allocator)
                                .PushBackBool(false, allocator)
                                .PushBackInt(3, allocator)
                                .PushBackInt64(-4, allocator)
                                .PushBackDouble(0.5, allocator)
                                .PushBackFloat(0.25f, allocator)
                                .PushBackString("s", allocator)
                                .PushBackObject(allocator)
                                .PushBackArray(allocator);
    EXPECT_EQ(array.GetHandle(), document.GetHandle()) << "element additions return the array";
    EXPECT_EQ(document.ToText(), "[null,false,3,-4,0.5,0.25,\"s\",{},[]]");
    EXPECT_EQ(document.GetSize(), 9u);
    EXPECT_EQ(document.GetAt(2).GetInt(), 3);
    // Valid indexes end at size - 1, so index 9 of nine elements gives no value.
    EXPECT_FALSE(document.GetAt(9).HasHandle());

    EXPECT_TRUE(document.PopBack().HasHandle());
    EXPECT_EQ(document.GetSize(), 8u);
    // The range is half open: Erase(1, 3) removes the elements at 1 and 2, here false and 3, and
    // keeps -4.
    EXPECT_TRUE(document.Erase(1, 3).HasHandle());
    EXPECT_EQ(document.ToText(), "[null,-4,0.5,0.25,\"s\",{}]");
    EXPECT_FALSE(document.Erase(4, 2).HasHandle()) << "reversed range";
    EXPECT_FALSE(document.Erase(2, 7).HasHandle()) << "past the end";
    EXPECT_TRUE(document.Erase(6, 6).HasHandle()) << "an empty range at the end";
    // Neither the refused ranges nor the empty one changed the array.
    EXPECT_EQ(document.GetSize(), 6u);

    document.Clear();
    EXPECT_TRUE(document.IsEmpty());
    EXPECT_FALSE(document.PopBack().HasHandle()) << "nothing to pop";
}

TEST(JsonValueWhole, SwapCopyAccept) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("{\"a\":{\"b\":1},\"c\":[2]}"));
    JsonAllocator* allocator = document.GetAllocator();
    const JsonValue a = document.FindMember("a");
    const JsonValue c = document.FindMember("c");
    // Swap exchanges the contents while both views stay on their slots, so "a" now sees [2] and
    // "c" sees the object.
    a.Swap(c.GetHandle());
    EXPECT_EQ(document.ToText(), "{\"a\":[2],\"c\":{\"b\":1}}");

    // Copying a value into a part of itself.
    c.Copy(document.GetHandle(), allocator);
    // The inner "c" is still {"b":1}, so the source was copied in full before its own part was
    // overwritten.
    EXPECT_EQ(document.ToText(), "{\"a\":[2],\"c\":{\"a\":[2],\"c\":{\"b\":1}}}");

    JsonStringBuffer buffer;
    JsonWriter writer;
    ASSERT_TRUE(buffer.Create());
    ASSERT_TRUE(writer.Create(buffer.GetHandle()));
    ASSERT_TRUE(writer.StartArray());
    // Accept writes the value as one element of the array opened by hand, which gives the double
    // brackets below.
    EXPECT_TRUE(a.Accept(writer.GetHandle()));
    EXPECT_TRUE(writer.EndArray());
    EXPECT_EQ(buffer.GetString(), "[[2]]");
    EXPECT_FALSE(a.Accept(writer.GetHandle())) << "the writer is complete";
}

TEST(JsonValueLifetime, CreatedValuesBelongToTheirMaker) {
    JsonValue value;
    // 7 and -1 lie outside the range of kinds; a refused Create reports false.
    EXPECT_FALSE(value.Create(7));
    EXPECT_FALSE(value.Create(-1));
    ASSERT_TRUE(value.Create(JsonKind::Array));
    EXPECT_TRUE(value.IsArray());
    const JsonValue view = value;
    EXPECT_EQ(view.GetHandle(), value.GetHandle()) << "a copy is a second view";

    JsonDocument document;
    ASSERT_TRUE(document.Parse("{\"k\":1}"));
    // A value made on its own has no allocator, so it borrows the document's and must not be used
    // after that document is gone.
    value.PushBackInt(5, document.GetAllocator());
    document.AddMember("list", value.GetHandle(), document.GetAllocator());
    // The document holds its own copy of the list by now, so releasing the original leaves [5] in
    // place.
    value.Destroy();
    EXPECT_FALSE(value.HasHandle());
    EXPECT_EQ(document.ToText(), "{\"k\":1,\"list\":[5]}");

    // Destroy on a view into a document only drops the view.
    JsonValue member = document.FindMember("k");
    member.Destroy();
    EXPECT_FALSE(member.HasHandle());
    EXPECT_EQ(document.FindMember("k").GetInt(), 1);

    JsonValue kinds;
    // Relies on the kinds being consecutive integers from Null to Number.
    for (int kind = JsonKind::Null; kind <= JsonKind::Number; ++kind) {
        ASSERT_TRUE(kinds.Create(kind));
        EXPECT_EQ(kinds.GetType(), kind);
        kinds.Destroy();
    }
}

}  // namespace
}  // namespace korvex::json
