/*
 * Pins down how a JsonDocument parses, shares its content and resolves JSON pointers. The parse
 * tests run texts through the copying and the in-place form and compare error codes and byte
 * offsets as well as content. The ownership tests show that copies share one document while parse
 * results stay with the object that parsed. The pointer tests go from plain lookup to creating
 * missing paths and copying in defaults, where a refused pointer must leave the document
 * unchanged.
 */
#include "json/jsondom/JsonDom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvex::json {
namespace {

struct ParseErrorCase {
    const char* text;
    int code;
    // A byte offset into the given text, counted from 0.
    std::int64_t offset;
};

TEST(JsonDocumentParse, ErrorsCarryCodeAndOffset) {
    // The codes are RapidJSON's parse error numbers. The offset points at the byte that could not
    // be accepted: in {"a":1 "b":2} that is the quote at byte 7, where a comma was due. When the
    // text just ends, it is the text's length, as with "1." and 2. The invalid escape is reported
    // at its backslash, not at the letter after it.
    const std::vector<ParseErrorCase> cases = {
        {"", 1, 0},                                   // empty document
        {"   ", 1, 3},                                //
        {"{\"a\":1} x", 2, 8},                        // root not singular
        {"[1,]", 3, 3},                               // value invalid
        {"{", 4, 1},                                  // object misses a name
        {"{\"a\" 1}", 5, 5},                          // object misses a colon
        {"{\"a\":1 \"b\":2}", 6, 7},                  // object misses a comma
        {"[1 2]", 7, 3},                              // array misses a comma
        {"\"\\q\"", 10, 1},                           // invalid escape
        {"\"abc", 11, 4},                             // missing quotation mark
        {"1.", 14, 2},                                // number misses its fraction
    };
    for (const ParseErrorCase& c : cases) {
        JsonDocument document;
        EXPECT_FALSE(document.Parse(c.text)) << c.text;
        EXPECT_EQ(document.GetParseError(), c.code) << c.text;
        EXPECT_EQ(document.GetErrorOffset(), c.offset) << c.text;
    }
}

// Half a surrogate pair alone reads as U+FFFD; the rest of the text, whole pairs included, stays.
TEST(JsonDocumentParse, ALoneSurrogateReadsAsTheReplacementCharacter) {
    // U+FFFD in UTF-8.
    const std::string kReplacement = "\xEF\xBF\xBD";
    // The raw strings hand the backslashes to the parser untouched. In the fourth case the first
    // high half is followed by another high half, so it is replaced alone and the second still
    // pairs with the low half to give U+1F600. Halves in the wrong order count as two lone ones.
    // An empty expected string marks a text that must be refused.
    const std::pair<std::string, std::string> cases[] = {
        {R"("ab\ud83d")", "ab" + kReplacement},
        {R"("\ude00")", kReplacement},
        {R"("\uD83Dx\uDE00")", kReplacement + "x" + kReplacement},
        {R"("\ud83d\ud83d\ude00")", kReplacement + "\xF0\x9F\x98\x80"},
        {R"("\ude00\ud83d")", kReplacement + kReplacement},
        {R"("\\ud83d")", "\\ud83d"},                       // an escaped backslash, then text
        {R"("\\\ud83d\u4e2d")", "\\" + kReplacement + "\xE4\xB8\xAD"},
        {R"("\ud83d\u12")", ""},                              // still a broken escape: refused
    };
    for (const auto& [text, expected] : cases) {
        for (const bool insitu : {false, true}) {
            // The value is followed by another member, so a repair that swallowed or shifted bytes
            // would show up in "id".
            const std::string json = R"({"method":"Runtime.consoleAPICalled","params":{"value":)" + text + "},\"id\":3}";
            JsonDocument document;
            const bool parsed = insitu ? document.ParseInsitu(json) : document.Parse(json);
            EXPECT_EQ(parsed, !expected.empty()) << text;
            if (!parsed)
                continue;
            EXPECT_EQ(document.GetValueByPointer("/params/value").GetString(), expected) << text;
            EXPECT_EQ(document.FindMember("id").GetInt(), 3) << text << ": the rest of the message is kept";
        }
    }
    JsonDocument document;
    EXPECT_FALSE(document.Parse(R"({"a":"\ud83d" x})"));
    // The stray x is byte 14 of the text as given. Counted after the six-byte escape had become
    // three bytes of UTF-8, it would be 11.
    EXPECT_EQ(document.GetErrorOffset(), 14) << "offsets after a mended escape are the text's own";
}

TEST(JsonDocumentParse, SuccessAndFailureKeepTheRightContent) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("{\"id\":7,\"result\":{}}"));
    EXPECT_EQ(document.GetParseError(), 0);
    // A success also sets the offset to 0, so no result of an earlier parse lingers.
    EXPECT_EQ(document.GetErrorOffset(), 0);
    EXPECT_FALSE(document.Parse("{\"id\":"));
    EXPECT_EQ(document.GetParseError(), 3);
    // Error state and content part ways here: the code tells of the failed parse while the members
    // are still those of the last good one.
    EXPECT_EQ(document.FindMember("id").GetInt(), 7) << "a failed parse leaves the earlier content";
    ASSERT_TRUE(document.Parse("[1]"));
    EXPECT_EQ(document.GetParseError(), 0);
    EXPECT_EQ(document.ToText(), "[1]");

    // The browser writes every non-ASCII character as \u escapes, emoji as surrogate pairs.
    ASSERT_TRUE(document.Parse("\"\\u4e2d\\ud83d\\ude00<>&/\""));
    // U+4E2D takes three bytes in UTF-8 and the surrogate pair joins into one four-byte character;
    // the characters after them come through as they are.
    EXPECT_EQ(document.GetString(), "\xe4\xb8\xad\xf0\x9f\x98\x80<>&/");

    // Create without a parse gives a null root and no error.
    JsonDocument fresh;
    ASSERT_TRUE(fresh.Create());
    EXPECT_EQ(fresh.GetParseError(), 0);
    EXPECT_TRUE(fresh.IsNull());
}

// In-place parsing leaves strings pointing into the text buffer, so the document has to keep that
// buffer for as long as its values are read. The inner scope ends the caller's string before the
// first read.
TEST(JsonDocumentParse, InsituKeepsItsBuffer) {
    JsonDocument document;
    {
        std::string text = "{\"sessionId\":\"ABCDEF0123456789ABCDEF0123456789\",\"escaped\":\"a\\nb\"}";
        ASSERT_TRUE(document.ParseInsitu(std::move(text)));
    }
    EXPECT_EQ(document.FindMember("sessionId").GetString(), "ABCDEF0123456789ABCDEF0123456789");
    EXPECT_EQ(document.FindMember("escaped").GetString(), "a\nb");
    // A failed in-place parse must not replace the buffer that the earlier values still point
    // into, which the last check reads again.
    EXPECT_FALSE(document.ParseInsitu("[1,"));
    EXPECT_EQ(document.GetParseError(), 3);
    EXPECT_EQ(document.FindMember("escaped").GetString(), "a\nb");
}

// Both forms read the whole given text: a NUL ends nothing, and only a complete UTF-8 byte-order
// mark in front is no part of the JSON.
TEST(JsonDocumentParse, BothFormsTakeTheWholeTextAndOnlyACompleteMark) {
    struct Case {
        std::string text;
        int code;  // 0: parses
        std::int64_t offset;
    };
    // The lengths are given because a string built from a bare literal would end at its first NUL.
    // A NUL after the root is one more character, hence code 2 at offset 3; a NUL in front reads
    // as an empty document. A skipped mark still counts in offsets: the missing colon of {"a" 1}
    // is at 5, and at 8 with the three mark bytes before it. A second mark is an invalid value at
    // byte 3.
    const std::vector<Case> cases = {
        {std::string("[1]\0more", 8), 2, 3},
        {std::string("[1]\0", 4), 2, 3},
        {std::string("\0[1]", 4), 1, 0},
        {"\xBB{}", 3, 0},
        {"\xEF\xBB{}", 3, 0},
        {"\xEF\xBB\xBF{}", 0, 0},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", 3, 3},
        {"\xEF\xBB\xBF{\"a\" 1}", 5, 8},
        {" {} \n", 0, 0},
    };
    for (const Case& c : cases) {
        JsonDocument parsed;
        EXPECT_EQ(parsed.Parse(c.text), c.code == 0) << c.text;
        JsonDocument inPlace;
        EXPECT_EQ(inPlace.ParseInsitu(c.text), c.code == 0) << c.text;
        for (const JsonDocument* document : {&parsed, &inPlace}) {
            EXPECT_EQ(document->GetParseError(), c.code) << c.text;
            if (c.code != 0) {
                EXPECT_EQ(document->GetErrorOffset(), c.offset) << c.text;
            }
        }
    }
}

// Ids beyond what a double holds exactly, and numbers beyond its range, keep their digits as text.
TEST(JsonDocumentParse, NumbersAsTextKeepEveryDigit) {
    JsonDocument document;
    // The first number is far above 2^53, where neighbouring doubles are 1024 apart, so its last
    // digits would be lost; 2e308 is above the largest double, about 1.8e308. The trailing zero
    // and exponent of -12.50e3 must survive too. In this form the number 7 and the string "7" can
    // no longer be told apart, while booleans keep their type.
    ASSERT_TRUE(document.Parse(R"({"a":7700000000000000008,"b":-12.50e3,"c":2e308,"d":"7","e":true})",
                               NumberForm::Text));
    EXPECT_EQ(document.GetValueByPointer("/a").GetString(), "7700000000000000008");
    EXPECT_EQ(document.GetValueByPointer("/b").GetString(), "-12.50e3");
    EXPECT_EQ(document.GetValueByPointer("/c").GetString(), "2e308");
    EXPECT_EQ(document.GetValueByPointer("/d").GetString(), "7");
    EXPECT_TRUE(document.GetValueByPointer("/e").IsBool());
    // The form belongs to the single call: parsing again without it on the same object gives a
    // number.
    ASSERT_TRUE(document.Parse(R"({"a":7700000000000000008})"));
    EXPECT_TRUE(document.GetValueByPointer("/a").IsUint64()) << "numbers stay numbers by default";
}

TEST(JsonDocumentOwnership, CopiesShareOneDocument) {
    JsonDocument original;
    ASSERT_TRUE(original.Parse("{\"a\":1}"));
    JsonDocument copy = original;
    EXPECT_EQ(copy.GetHandle(), original.GetHandle());
    // A change made through one copy shows in the other, as both hold the same document.
    copy.AddMemberInt("b", 2, copy.GetAllocator());
    EXPECT_EQ(original.ToText(), "{\"a\":1,\"b\":2}");

    // Taken before Destroy, to show that a value stays readable while another copy still holds the
    // document.
    const JsonValue member = original.FindMember("a");
    original.Destroy();
    EXPECT_FALSE(original.GetHandle());
    EXPECT_EQ(copy.ToText(), "{\"a\":1,\"b\":2}") << "the copy keeps the document alive";
    EXPECT_EQ(member.GetInt(), 1);

    JsonDocument third;
    third.SetHandle(copy.GetSharedHandle());
    // Drops the copy's share, which leaves the third object to keep the document alive.
    copy = JsonDocument();
    EXPECT_EQ(third.ToText(), "{\"a\":1,\"b\":2}");
    ASSERT_TRUE(third.Create());
    EXPECT_TRUE(third.IsNull()) << "create starts a new document";
}

// The error code and offset are copied along with the object and then go their own way. The copy
// keeps code and offset 3 from the failed "[1,", even though the later good parse changes the
// content that both share.
TEST(JsonDocumentOwnership, ParseResultsBelongToTheObjectThatParsed) {
    JsonDocument document;
    EXPECT_FALSE(document.Parse("[1,"));
    const JsonDocument copy = document;
    ASSERT_TRUE(document.Parse("[1]"));
    EXPECT_EQ(document.GetParseError(), 0);
    EXPECT_EQ(copy.GetParseError(), rapidjson::kParseErrorValueInvalid);
    EXPECT_EQ(copy.GetErrorOffset(), 3);
    EXPECT_EQ(copy.ToText(), "[1]") << "the content is shared all the same";

    // With a document parsed directly by RapidJSON, the result is taken over from that document:
    // the text ends after the name, at byte 4, where a colon was due.
    auto parsedElsewhere = std::make_shared<rapidjson::Document>();
    parsedElsewhere->Parse("{\"a\"");
    JsonDocument adopted;
    adopted.SetHandle(parsedElsewhere);
    EXPECT_EQ(adopted.GetParseError(), rapidjson::kParseErrorObjectMissColon);
    EXPECT_EQ(adopted.GetErrorOffset(), 4);
}

struct PointerCase {
    const char* pointer;
    bool found;
    const char* text;           // the value found, as JSON
    // Tokens are counted from 0, so in "/result/missing/x" the token "missing" is 1.
    std::size_t unresolvedAt;   // for a miss: the first token left unresolved
};

TEST(JsonDocumentPointer, LooksUpByRfc6901) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse(
        "{\"id\":3,\"result\":{\"entries\":[{\"id\":\"e0\"},{\"id\":\"e1\"}],\"frameTree\":{\"frame\":{\"id\":\"F\"}}},"
        "\"a/b\":1,\"m~n\":2,\"~1\":3,\"\":4}"));
    // In a token ~1 stands for a slash and ~0 for a tilde. "/~01" must find the member "~1";
    // decoding ~0 before ~1 would turn it into a slash. "/" names the member with the empty name,
    // while "" is the whole document. "/a/b" misses at token 0, because its slash separates two
    // tokens and there is no member "a". "-" means the place past the last element, so a lookup
    // finds nothing there. A malformed pointer reports 0 as well.
    const std::vector<PointerCase> cases = {
        {"/result/frameTree/frame/id", true, "\"F\"", 0},
        {"/result/entries/1/id", true, "\"e1\"", 0},
        {"/result/entries/0", true, "{\"id\":\"e0\"}", 0},
        {"/a~1b", true, "1", 0},
        {"/m~0n", true, "2", 0},
        {"/~01", true, "3", 0},
        {"/", true, "4", 0},
        {"", true, nullptr, 0},
        {"/params/sessionId", false, nullptr, 0},
        {"/result/missing/x", false, nullptr, 1},
        {"/result/entries/2/id", false, nullptr, 2},
        {"/result/entries/-", false, nullptr, 2},
        {"/result/entries/x", false, nullptr, 2},
        {"/id/deeper", false, nullptr, 1},
        {"/a/b", false, nullptr, 0},
        {"result", false, nullptr, 0},
        {"/bad~2escape", false, nullptr, 0},
    };
    for (const PointerCase& c : cases) {
        // A start value that no case expects, so a call that failed to set it would be noticed, on
        // a hit as well as on a miss.
        std::size_t unresolved = 99;
        const JsonValue value = document.GetValueByPointer(c.pointer, &unresolved);
        EXPECT_EQ(value.HasHandle(), c.found) << c.pointer;
        if (c.found) {
            // The empty pointer has no text in the table; it is checked after the loop by
            // comparing handles.
            if (c.text) {
                EXPECT_EQ(value.ToText(), c.text) << c.pointer;
            }
            EXPECT_EQ(unresolved, 0u) << c.pointer;
        } else {
            // A miss gives a value without a handle, whose getters return an empty string and
            // zero.
            EXPECT_EQ(value.GetString(), "") << c.pointer;
            EXPECT_EQ(value.GetInt64(), 0) << c.pointer;
            EXPECT_EQ(unresolved, c.unresolvedAt) << c.pointer;
        }
    }
    EXPECT_EQ(document.GetValueByPointer("").GetHandle(), document.GetHandle());
}

TEST(JsonDocumentPointer, NamesAreComparedWholeAndTheEmptyPointerIsTheRoot) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse(R"({"a":1,"a\u0000b":2})"));
    EXPECT_EQ(document.GetValueByPointer("/a").GetInt64(), 1);
    // The explicit length keeps the NUL and the "b" after it in the pointer; as a plain C string
    // it would end at "/a".
    EXPECT_EQ(document.GetValueByPointer(std::string_view("/a\0b", 4)).GetInt64(), 2);
    JsonDocument shorter;
    ASSERT_TRUE(shorter.Parse(R"({"a":{"x":1}})"));
    // A comparison that stopped at the NUL would wrongly find "a" here, and the next pointer would
    // go on to its "x".
    EXPECT_FALSE(shorter.GetValueByPointer(std::string_view("/a\0b", 4)).HasHandle()) << "no match for a shorter name";
    EXPECT_FALSE(shorter.GetValueByPointer(std::string_view("/a\0b/x", 6)).HasHandle());
    JsonValue created = shorter.CreateValueByPointer(std::string_view("/a\0b", 4));
    ASSERT_TRUE(created.HasHandle());
    EXPECT_TRUE(shorter.GetValueByPointer("/a/x").HasHandle()) << "creating beside it leaves the shorter name alone";
    // A default string_view has a null data pointer, unlike the one made from "", and must still
    // mean the root.
    EXPECT_TRUE(shorter.GetValueByPointer(std::string_view()).IsObject());
    EXPECT_TRUE(shorter.GetValueByPointer("").IsObject());
    EXPECT_TRUE(shorter.CreateValueByPointer(std::string_view()).IsObject());
}

TEST(JsonDocumentPointer, CreateMakesWhatIsMissing) {
    JsonDocument document;
    ASSERT_TRUE(document.Create());
    // The root is null after Create; the first token turns it into an object.
    document.CreateValueByPointer("/method").SetString("Page.navigate", document.GetAllocator());
    document.CreateValueByPointer("/params/url").SetString("https://a/~", document.GetAllocator());
    // A missing parent becomes an array here because the token after it is an index; "-" then
    // appends to that array.
    document.CreateValueByPointer("/params/list/0").SetInt(1);
    document.CreateValueByPointer("/params/list/-").SetInt(2);
    document.CreateValueByPointer("/params/a~1b").SetBool(true);
    EXPECT_EQ(document.ToText(),
              "{\"method\":\"Page.navigate\",\"params\":{\"url\":\"https://a/~\",\"list\":[1,2],\"a/b\":true}}");
    EXPECT_EQ(document.CreateValueByPointer("/params/url").GetString(), "https://a/~") << "an existing value is found";
    EXPECT_FALSE(document.CreateValueByPointer("no-slash").HasHandle());
}

struct ReachCase {
    const char* pointer;
    const char* after;  // the document afterwards; nullptr when the pointer is refused
};

// An index may name an element or the place just past the last one. RapidJSON padded an array up
// to any index (billions of elements) and turned it into an object for an index past 32 bits.
TEST(JsonDocumentPointer, CreateReachesNoFurtherThanOnePastTheEnd) {
    // The list has two elements, so 2 is the highest index that can still be created.
    constexpr const char* kStart = "{\"list\":[1,2],\"obj\":{}}";
    // The rule holds at each new level: "/list/2/0" nests a new one-element array, while
    // "/list/2/1" is refused as a whole, without first adding the element at 2. Digits under an
    // existing object are a member name, and "01" is no index because of its leading zero. The
    // large numbers sit around the 32-bit and 64-bit limits, where a narrowed index could wrap to
    // a smaller one: 10000000000 cut to 32 bits is 1410065408.
    const std::vector<ReachCase> cases = {
        {"/list/1", kStart},
        {"/list/2", "{\"list\":[1,2,null],\"obj\":{}}"},
        {"/list/-", "{\"list\":[1,2,null],\"obj\":{}}"},
        {"/list/2/0", "{\"list\":[1,2,[null]],\"obj\":{}}"},
        {"/new/0", "{\"list\":[1,2],\"obj\":{},\"new\":[null]}"},
        {"/obj/4294967295", "{\"list\":[1,2],\"obj\":{\"4294967295\":null}}"},  // a member name
        {"/list/3", nullptr},
        {"/list/2/1", nullptr},
        {"/new/1", nullptr},
        {"/list/0/5", nullptr},
        {"/list/01", nullptr},
        {"/list/4294967294", nullptr},
        {"/list/4294967295", nullptr},
        {"/list/10000000000", nullptr},
        {"/list/18446744073709551615", nullptr},
        {"/list/99999999999999999999999999", nullptr},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.pointer);
        JsonDocument document;
        ASSERT_TRUE(document.Parse(kStart));
        EXPECT_EQ(document.CreateValueByPointer(c.pointer).HasHandle(), c.after != nullptr);
        EXPECT_EQ(document.ToText(), c.after ? c.after : kStart);

        JsonDocument withDefault;
        ASSERT_TRUE(withDefault.Parse(kStart));
        JsonDocument fallback;
        // A null default leaves the same text as plain creation, so both calls can be checked
        // against one table.
        ASSERT_TRUE(fallback.Parse("null"));
        EXPECT_EQ(withDefault.GetValueByPointerWithDefault(c.pointer, fallback.GetHandle()).HasHandle(),
                  c.after != nullptr);
        EXPECT_EQ(withDefault.ToText(), c.after ? c.after : kStart);
    }
}

TEST(JsonDocumentPointer, CreatePathsAreBoundedInDepth) {
    std::string pointer;
    for (std::size_t i = 0; i < kMaxJsonDepth; ++i) pointer += "/a";
    JsonDocument document;
    ASSERT_TRUE(document.Create());
    // One token more than the limit. The root still being null afterwards shows that no part of
    // the path was built.
    EXPECT_FALSE(document.CreateValueByPointer(pointer + "/a").HasHandle());
    EXPECT_TRUE(document.IsNull());
    ASSERT_TRUE(document.CreateValueByPointer(pointer).HasHandle());
    // A wrapper {"a":} takes six bytes and the innermost null four: a depth of 2 would give
    // {"a":{"a":null}}, which is 2 * 6 + 4 = 16 bytes.
    EXPECT_EQ(document.ToText().size(), kMaxJsonDepth * std::string("{\"a\":}").size() + std::string("null").size());
}

TEST(JsonDocumentPointer, DefaultIsCopiedInOnlyWhenMissing) {
    JsonDocument document;
    ASSERT_TRUE(document.Parse("{\"present\":1}"));
    JsonDocument defaults;
    ASSERT_TRUE(defaults.Parse("{\"d\":\"fallback\"}"));
    const JsonValueHandle fallback = defaults.FindMember("d").GetHandle();
    // An existing value wins, and the default is left unused.
    EXPECT_EQ(document.GetValueByPointerWithDefault("/present", fallback).GetInt(), 1);
    EXPECT_EQ(document.GetValueByPointerWithDefault("/new/x", fallback).GetString(), "fallback");
    // The source goes away before the document is written, so the inserted string has to be the
    // document's own copy.
    defaults.Destroy();
    EXPECT_EQ(document.ToText(), "{\"present\":1,\"new\":{\"x\":\"fallback\"}}");
    // Without a default there is nothing to insert, so a missing path gives a value without a
    // handle.
    EXPECT_FALSE(document.GetValueByPointerWithDefault("/y", nullptr).HasHandle());
}

}  // namespace
}  // namespace korvex::json
