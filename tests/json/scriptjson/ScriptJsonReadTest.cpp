/*
 * Checks how ScriptJson loads a text and reads it back through paths such as
 * result.comments[0].user. Most tests share one sample page, loaded anew for each of them by the
 * fixture; the rest load small texts to look at one rule. Reads never report an error of their
 * own: a missing value comes back as an empty text, a zero count or the null kind. The last tests
 * cover what a load does to the engine, to copies and to the error.
 */
#include "json/scriptjson/ScriptJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex::json {
namespace {

// One page as the data service answers it: the first comment's text has an emoji written raw,
// the second one's the same emoji as a \u escape pair.
constexpr const char* kCommentPage = R"({
  "result": {
    "cursor": "20",
    "has_more": true,
    "nothing": null,
    "ratio": 0.5,
    "tags": ["a", "b", 3],
    "comments": [
      {"text": "好看😀", "create_time": 1700000000,
       "user": {"sec_uid": "MS4wLjABAAAA1", "nickname": "小明", "uid": "1001"}},
      {"text": "escaped \ud83d\ude00!", "create_time": 1700000123,
       "user": {"sec_uid": "MS4wLjABAAAA2", "nickname": "x", "uid": "1002"}}
    ]
  }
})";

// Each test gets a new fixture object, so changes made to the document in one test do not reach
// the next. A failed load in SetUp keeps the test body from running.
class LoadedPage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(document.Load(kCommentPage)); }
    ScriptJson document;
};

TEST_F(LoadedPage, CountsArraysOnly) {
    // Anything that is not an array counts as 0, including the text "20", which has a length in
    // script, and the empty path, which means the whole document and is an object here.
    const std::vector<std::pair<std::string, int>> cases = {
        {"result.comments", 2},       {"result['comments']", 2}, {"result.tags", 3},
        {"result.missing", 0},        {"result.nothing", 0},     {"result.cursor", 0},
        {"result.comments[0].user", 0}, {"no.such.chain", 0},     {"", 0},
    };
    for (const auto& [path, count] : cases) {
        EXPECT_EQ(document.Count(path), count) << path;
    }
}

TEST_F(LoadedPage, ReadsTextsThroughPaths) {
    // The flag chooses between script text conversion and JSON. As text an array is joined with
    // commas and an object becomes [object Object]; as JSON both keep their structure. A null
    // reads as empty text but as the JSON word null, which a missing value's empty text must not
    // be confused with. A path may also begin with the document variable, da.
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"result.cursor", false, "20"},
        {"result.cursor", true, "\"20\""},
        {"result.comments[0]['create_time']", false, "1700000000"},
        {"result.comments[1].user['sec_uid']", false, "MS4wLjABAAAA2"},
        {"result.comments[0].user.nickname", false, "小明"},
        {"result.comments[0].user.uid", false, "1001"},
        {"result.has_more", false, "true"},
        {"result.ratio", false, "0.5"},
        {"result.tags", false, "a,b,3"},
        {"result.tags", true, "[\"a\",\"b\",3]"},
        {"result.comments[0].user", false, "[object Object]"},
        {"result.missing", false, ""},
        {"result.missing.deeper", false, ""},
        {"result.nothing", false, ""},
        {"result.nothing", true, "null"},
        {"result.comments[7].text", false, ""},
        {"da.result.cursor", false, "20"},
    };
    for (const auto& [path, asJson, text] : cases) {
        EXPECT_EQ(document.GetText(path, asJson), text) << path << (asJson ? " as JSON" : "");
    }
}

TEST_F(LoadedPage, EmojiComeOutAsFourByteUtf8WhetherRawOrEscaped) {
    // Both comments end up with the same four bytes, so a caller cannot tell how the emoji was
    // written in the source text. The JSON forms also carry it raw, not as an escape pair.
    EXPECT_EQ(document.GetText("result.comments[0].text"), "好看\xF0\x9F\x98\x80");
    EXPECT_EQ(document.GetText("result.comments[1].text"), "escaped \xF0\x9F\x98\x80!");
    EXPECT_EQ(document.GetText("result.comments[1].text", true), "\"escaped \xF0\x9F\x98\x80!\"");
    EXPECT_EQ(document.GetObject("result.comments[1].text").ToJson(), "\"escaped \xF0\x9F\x98\x80!\"");
    EXPECT_NE(document.ToJson().find("escaped \xF0\x9F\x98\x80!"), std::string::npos);
}

TEST(ScriptJsonRead, LoneSurrogatesBecomeReplacementCharacters) {
    ScriptJson document;
    // Half a pair has no valid UTF-8 form, so each lone half turns into one U+FFFD while the
    // letters around it stay.
    ASSERT_TRUE(document.Load(R"({"a": "x\ud83dy", "b": "\ude00"})"));
    EXPECT_EQ(document.GetText("a"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(document.GetText("b"), "\xEF\xBF\xBD");
}

TEST_F(LoadedPage, GetObjectCopiesTheValueForToJson) {
    EXPECT_EQ(document.GetObject("result.comments[0]['create_time']").ToJson(), "1700000000");
    EXPECT_EQ(document.GetObject("result.comments[1]['create_time']").ToJson(), "1700000123");
    EXPECT_EQ(document.GetObject("result.comments[0].user").ToJson(),
              R"({"sec_uid":"MS4wLjABAAAA1","nickname":"小明","uid":"1001"})");
    // ToJson tells the two cases apart: a missing value gives an empty string, a stored null gives
    // the word null.
    EXPECT_EQ(document.GetObject("result.missing").ToJson(), "");
    EXPECT_EQ(document.GetObject("result.nothing").ToJson(), "null");
    // Element indexes start at zero, so 1 picks "b" out of ["a","b",3].
    EXPECT_EQ(document.GetElementObject(1, "result.tags").ToJson(), "\"b\"");
}

TEST_F(LoadedPage, GetObjectGivesAnIndependentDocument) {
    ScriptJson user = document.GetObject("result.comments[0].user");
    EXPECT_EQ(user.GetText("nickname"), "小明");
    EXPECT_EQ(user.Count(""), 0);
    // The write goes to the copy alone; the source document is read afterwards to show that its
    // nickname has not moved.
    EXPECT_TRUE(user.SetValue("nickname", "changed"));
    EXPECT_EQ(user.GetText("nickname"), "changed");
    EXPECT_EQ(document.GetText("result.comments[0].user.nickname"), "小明");

    // Even a missing path gives a usable object. It holds nothing, so its own root does not exist
    // and has the null kind.
    ScriptJson missing = document.GetObject("result.missing");
    EXPECT_FALSE(missing.Exists(""));
    EXPECT_EQ(missing.GetText(""), "");
    EXPECT_EQ(missing.TypeOf(""), ScriptJson::kKindNull);
}

TEST_F(LoadedPage, TypeOfGivesKindCodes) {
    // A missing value and a stored null share one kind code, so TypeOf cannot tell them apart. The
    // length of a text is a property supplied by script, not a member of the JSON, and can still
    // be reached by path.
    const std::vector<std::pair<std::string, int>> cases = {
        {"result.cursor", ScriptJson::kKindString},   {"result.tags", ScriptJson::kKindArray},
        {"result", ScriptJson::kKindObject},          {"result.ratio", ScriptJson::kKindNumber},
        {"result.has_more", ScriptJson::kKindBoolean}, {"result.nothing", ScriptJson::kKindNull},
        {"result.missing", ScriptJson::kKindNull},    {"result.missing.deeper", ScriptJson::kKindNull},
        {"result.cursor.length", ScriptJson::kKindNumber},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(document.TypeOf(path), kind) << path;
    }
}

TEST_F(LoadedPage, ExistsAndResolvePath) {
    EXPECT_TRUE(document.Exists("result.cursor"));
    EXPECT_TRUE(document.Exists(""));
    // A stored null counts as not existing, the same as a broken chain.
    EXPECT_FALSE(document.Exists("result.nothing"));
    EXPECT_FALSE(document.Exists("result.missing.deeper"));

    // ResolvePath works on its argument in place: it puts the variable in front where needed and
    // returns whether the value exists. The path is rewritten even when the answer is false, as
    // the data case shows.
    std::string path = "result['cursor']";
    EXPECT_TRUE(document.ResolvePath(path));
    EXPECT_EQ(path, "da.result['cursor']");
    path = "da.result";
    EXPECT_TRUE(document.ResolvePath(path));
    EXPECT_EQ(path, "da.result");
    path = "";
    EXPECT_TRUE(document.ResolvePath(path));
    EXPECT_EQ(path, "da");
    // Begins with the variable's name but is a member of the document.
    path = "data";
    EXPECT_FALSE(document.ResolvePath(path));
    EXPECT_EQ(path, "da.data");
}

TEST(ScriptJsonRead, BracketPathsApplyToTheDocumentItself) {
    ScriptJson document;
    ASSERT_TRUE(document.Load(R"([{"id": "first"}, {"id": "second"}])"));
    // The root is an array here, so the empty path can be counted and a path may start with a
    // bracket, with no dot put between it and the variable.
    EXPECT_EQ(document.Count(""), 2);
    EXPECT_EQ(document.GetText("[0].id"), "first");
    EXPECT_EQ(document.GetText("[1]['id']"), "second");
    EXPECT_EQ(document.GetText("", true), R"([{"id":"first"},{"id":"second"}])");
    EXPECT_EQ(document.GetElementText(0, "", true), R"({"id":"first"})");
}

TEST_F(LoadedPage, MemberNamesAndAllValues) {
    std::vector<std::string> names;
    // Names come in the order in which they stand in the text.
    EXPECT_EQ(document.MemberNames(names, "result.comments[0].user"), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"sec_uid", "nickname", "uid"}));
    EXPECT_EQ(document.MemberNames(names, "result.cursor"), 0);
    // The list still held three names from the call before; a path without members has to empty
    // it, not leave it alone.
    EXPECT_TRUE(names.empty());

    std::vector<std::string> values;
    // Without recursion only the direct plain values are taken, text and create_time, and the user
    // object is skipped. With recursion its three members are added, giving 2 + 3 = 5, with the
    // uid last.
    EXPECT_EQ(document.AllValues(values, "result.comments[0]", false), 2);
    EXPECT_EQ(values, (std::vector<std::string>{"好看\xF0\x9F\x98\x80", "1700000000"}));
    EXPECT_EQ(document.AllValues(values, "result.comments[0]", true), 5);
    EXPECT_EQ(values.back(), "1001");
    EXPECT_EQ(document.AllValues(values, "result.missing", true), 0);
}

TEST(ScriptJsonRead, StoredBackslashCharacterReadsAsBackslash) {
    ScriptJson document;
    // The bytes E2 90 80 are the single character U+2400, which stands for a backslash inside the
    // document. Reading turns it back into one backslash, and the JSON form doubles it because
    // JSON requires a backslash to be escaped.
    ASSERT_TRUE(document.Load("{\"path\": \"C:\xE2\x90\x80temp\"}"));
    EXPECT_EQ(document.GetText("path"), "C:\\temp");
    EXPECT_EQ(document.GetText("path", true), "\"C:\\\\temp\"");
    EXPECT_EQ(document.ToJson(), "{\"path\":\"C:\\\\temp\"}");
    // The JSON forms stay JSON: loading them gives the same text back.
    ScriptJson reloaded;
    // With a single backslash the text would hold the escape \t, and the path would come back with
    // a tab in it.
    ASSERT_TRUE(reloaded.Load(document.ToJson()));
    EXPECT_EQ(reloaded.GetText("path"), "C:\\temp");
    EXPECT_EQ(document.GetObject("path").GetText(""), "C:\\temp");
}

TEST(ScriptJsonRead, FailedLoadLeavesNothingToRead) {
    ScriptJson document;
    ASSERT_TRUE(document.Load(kCommentPage));
    ScriptError error;
    EXPECT_FALSE(document.Load("{\n  \"result\": {\"cursor\": x}\n}", &error));
    EXPECT_EQ(error.Number, 5);
    EXPECT_EQ(error.Source, "SyntaxError");
    EXPECT_NE(error.Description.find("invalid json"), std::string::npos);
    // Line and column count from 1. In the second line the two spaces, "result": and {"cursor":
    // with their blanks fill columns 1 to 23, so the stray x stands in column 24.
    EXPECT_EQ(error.Line, 2);
    EXPECT_EQ(error.Column, 24);
    EXPECT_EQ(error.Text, "  \"result\": {\"cursor\": x}");
    for (const char* path : {"", "result", "result.cursor", "[0]"}) {
        EXPECT_FALSE(document.Exists(path)) << path;
        EXPECT_EQ(document.GetText(path), "") << path;
        EXPECT_EQ(document.Count(path), 0) << path;
    }
    // After a failed load the root is null, unlike a new or cleared document, whose JSON is {}.
    EXPECT_EQ(document.ToJson(), "null");
}

TEST(ScriptJsonRead, LoadOfNullIsNoDocumentButNoError) {
    ScriptJson document;
    ScriptError error;
    // A stale number is put in first to show that Load resets the error even when it returns
    // false. The false here only means that there is no document to read, so a caller must look at
    // the number to know whether parsing failed.
    error.Number = 99;
    EXPECT_FALSE(document.Load("null", &error));
    EXPECT_EQ(error.Number, 0);
    EXPECT_EQ(error.Description, "");
    EXPECT_TRUE(document.Load(" 12 ", &error));
    EXPECT_EQ(document.GetText(""), "12");
}

TEST(ScriptJsonRead, EveryLoadStartsFromAFreshScope) {
    ScriptJson document;
    ASSERT_TRUE(document.Load(R"({"a": 1})"));
    const auto engine = document.GetEngine();
    // The script leaves a global behind, changes the prototype shared by all objects and
    // overwrites another global. None of it may be visible after the next load, and Count must
    // work as before.
    ASSERT_TRUE(engine->AddCode("var leftover = 1; Object.prototype.polluted = 2; get__count = null;"));
    ASSERT_TRUE(document.Load(R"({"b": [1, 2]})"));
    const auto fresh = document.GetEngine();
    EXPECT_NE(fresh, engine);
    EXPECT_EQ(fresh->EvalText("typeof leftover"), "undefined");
    EXPECT_EQ(fresh->EvalText("typeof ({}).polluted"), "undefined");
    EXPECT_EQ(document.Count("b"), 2);
    EXPECT_FALSE(document.Exists("a"));
}

TEST(ScriptJsonRead, CopiesShareOneDocumentUntilALoad) {
    ScriptJson document;
    ASSERT_TRUE(document.Load(R"({"a": "1"})"));
    // Copying the object does not copy the data: a write through one is seen by the other. Load
    // gives the loading object a new document, and the copy keeps the old one with its "2".
    ScriptJson copy = document;
    EXPECT_TRUE(copy.SetValue("a", "2"));
    EXPECT_EQ(document.GetText("a"), "2");
    ASSERT_TRUE(document.Load(R"({"a": "3"})"));
    EXPECT_EQ(copy.GetText("a"), "2");
    EXPECT_EQ(document.GetText("a"), "3");
}

TEST(ScriptJsonRead, ANameThatIsNoIdentifierGivesNoEngine) {
    // The name becomes a variable in script, so text that is no identifier must not get that far.
    // Without an engine the reads still return empty values, and Load and Clear return false.
    ScriptJson document("da; x");
    EXPECT_EQ(document.GetEngine(), nullptr);
    ScriptError error;
    EXPECT_FALSE(document.Load("{}", &error));
    EXPECT_NE(error.Number, 0);
    EXPECT_EQ(document.GetText(""), "");
    EXPECT_EQ(document.Count(""), 0);
    EXPECT_EQ(document.GetObject("").ToJson(), "");
    EXPECT_FALSE(document.Clear());
}

}  // namespace
}  // namespace korvex::json
