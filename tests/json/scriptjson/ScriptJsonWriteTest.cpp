/*
 * Checks the writing half of ScriptJson: setting texts, numbers and parsed JSON, appending,
 * changing elements and deleting. Most tests start from the same small document and read the
 * result back as text or JSON, so each one checks a write and a read together. Two ideas run
 * through them: text given as a value is stored as it is, and text given as JSON is parsed but not
 * executed.
 */
#include "json/scriptjson/ScriptJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace korvex::json {
namespace {

class Document : public ::testing::Test {
protected:
    // The fixture holds one text, one array and one nested object, since writes treat these three
    // differently.
    void SetUp() override {
        ASSERT_TRUE(document.Load(R"({"name": "a", "list": [1, 2], "object": {"keep": "k", "inner": {"x": "1"}}})"));
    }

    // Whether a script in the engine ran: it would have set this global.
    bool Hacked() { return document.GetEngine()->EvalText("typeof hacked") != "undefined"; }

    ScriptJson document;
};

TEST_F(Document, TextValuesReadBackExactly) {
    // The list collects characters that could end or break a script literal: both quotes,
    // backslashes, line breaks and the separators U+2028 and U+2029. The separator text is split
    // because the a after \xA8 would be read as another hex digit. The last text has its length
    // given, 3 + 1 + 4 = 8, to keep the zero byte.
    const std::vector<std::string> texts = {
        "plain",
        "",
        "C:\\temp\\new",
        "it's \"quoted\"",
        "line\r\nbreak\ttab",
        "\");throw 1;//",
        "'); hacked = 1; ('",
        "\\'; hacked = 1; //",
        "sep\xE2\x80\xA8" "ara\xE2\x80\xA9tors",
        "emoji \xF0\x9F\x98\x80",
        std::string("nul\0byte", 8),
    };
    for (const std::string& text : texts) {
        EXPECT_TRUE(document.SetValue("name", text)) << text;
        EXPECT_EQ(document.GetText("name"), text);
        // The second trip, through JSON and a new document, shows that the written form is valid
        // and loses nothing.
        ScriptJson reloaded;
        ASSERT_TRUE(reloaded.Load(document.ToJson())) << document.ToJson();
        EXPECT_EQ(reloaded.GetText("name"), text);
    }
    EXPECT_FALSE(Hacked());
}

TEST_F(Document, BackslashesAreStoredAsControlPictures) {
    ASSERT_TRUE(document.SetValue("name", "a\\b"));
    // EvalText shows the value as stored, with U+2400 in place of the backslash. The other reads
    // translate it back, so code that goes straight to the engine has to expect the stored form.
    EXPECT_EQ(document.GetEngine()->EvalText("da.name"), "a\xE2\x90\x80" "b");
    EXPECT_EQ(document.GetText("name", true), "\"a\\\\b\"");
    EXPECT_EQ(document.GetObject("name").GetText(""), "a\\b");
}

TEST_F(Document, JsonValueMergesIntoAnObjectAndReplacesAnythingElse) {
    // The merge goes down into nested objects: inner keeps x and gains y, keep is overwritten, and
    // added goes to the end. Existing members keep their places.
    EXPECT_TRUE(document.SetValue("object", R"({"inner": {"y": 2}, "added": true, "keep": "new"})", true));
    EXPECT_EQ(document.GetJson("object"), R"({"keep":"new","inner":{"x":"1","y":2},"added":true})");
    // An empty JSON text merged into an object succeeds and changes nothing; on a value that is
    // not an object it fails, as the next test shows.
    EXPECT_TRUE(document.SetValue("object", "", true));
    EXPECT_EQ(document.GetJson("object.keep"), "\"new\"");

    EXPECT_TRUE(document.SetValue("name", R"({"now": "object"})", true));
    EXPECT_EQ(document.GetJson("name"), R"({"now":"object"})");
    EXPECT_TRUE(document.SetValue("list", "[3]", true));
    EXPECT_EQ(document.GetJson("list"), "[3]");
    EXPECT_TRUE(document.SetValue("fresh", "0", true));
    EXPECT_EQ(document.GetText("fresh"), "0");
}

TEST_F(Document, JsonInputIsParsedNeverRun) {
    const std::vector<std::string> scripts = {
        "(function(){ hacked = 1; return 1; })()",
        "hacked = 1",
        "1); hacked = (1",
        "{\"a\": 1}); hacked = ({",
        "",
    };
    // Each text goes through all four ways of writing JSON, and each must refuse it. The checks
    // after the loop show that name and list were left untouched by the failed writes.
    for (const std::string& script : scripts) {
        EXPECT_FALSE(document.SetJson("name", script)) << script;
        EXPECT_FALSE(document.SetValue("name", script, true)) << script;
        EXPECT_FALSE(document.Append(script, "list", true)) << script;
        EXPECT_FALSE(document.SetElement(0, "list", script, true)) << script;
    }
    EXPECT_FALSE(Hacked());
    EXPECT_EQ(document.GetText("name"), "a");
    EXPECT_EQ(document.GetJson("list"), "[1,2]");

    EXPECT_TRUE(document.SetJson("name", R"({"a": [1, "\");throw 1;//"]})"));
    EXPECT_EQ(document.GetText("name.a[1]"), "\");throw 1;//");
}

TEST_F(Document, AppendBuildsArrays) {
    // Without the JSON flag the 3 is stored as a text, which is why it has quotes in the result.
    // The second flag puts the new value at the front instead of the end.
    EXPECT_TRUE(document.Append("3", "list"));
    EXPECT_TRUE(document.Append("0", "list", true, true));
    EXPECT_TRUE(document.Append(R"({"k": "v"})", "list", true));
    EXPECT_EQ(document.GetJson("list"), R"([0,1,2,"3",{"k":"v"}])");
    // Appending to something that is not an array replaces it: the old text "a" is gone, not kept
    // as the first element. A missing member is created the same way.
    EXPECT_TRUE(document.Append("x", "name"));
    EXPECT_EQ(document.GetJson("name"), R"(["x"])");
    EXPECT_TRUE(document.Append("y", "created"));
    EXPECT_EQ(document.Count("created"), 1);
}

TEST_F(Document, ElementOperations) {
    EXPECT_TRUE(document.SetElement(1, "list", "two"));
    // The list has two elements, so index 2 is one past the end and extends it.
    EXPECT_TRUE(document.SetElement(2, "list", "[true]", true));
    EXPECT_EQ(document.GetJson("list"), R"([1,"two",[true]])");
    EXPECT_EQ(document.GetElementText(1, "list"), "two");
    // Stricter than GetText on a path, which does turn numbers into text; here a number needs the
    // JSON form.
    EXPECT_EQ(document.GetElementText(0, "list"), "");  // not a text
    EXPECT_EQ(document.GetElementText(0, "list", true), "1");
    EXPECT_EQ(document.GetElementText(9, "list"), "");
    EXPECT_EQ(document.GetElementObject(2, "list").ToJson(), "[true]");
    EXPECT_TRUE(document.RemoveElement(0, "list"));
    EXPECT_EQ(document.GetJson("list"), R"(["two",[true]])");
    EXPECT_FALSE(document.RemoveElement(0, "name"));
    EXPECT_FALSE(document.SetElement(0, "missing", "x"));
}

TEST_F(Document, NumbersAndDeletion) {
    EXPECT_TRUE(document.SetNumber("n", 0));
    EXPECT_EQ(document.GetNumber("n"), 0);
    // Too large for 32 bits and written out in full, without an exponent.
    EXPECT_TRUE(document.SetNumber("n", 1700000000123.0));
    EXPECT_EQ(document.GetText("n"), "1700000000123");
    EXPECT_TRUE(document.SetNumber("n", -0.1));
    EXPECT_EQ(document.GetNumber("n"), -0.1);
    EXPECT_TRUE(document.SetNumber("n", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(document.GetText("n"), "Infinity");
    EXPECT_EQ(document.GetNumber("missing"), 0);
    EXPECT_EQ(document.GetNumber("name"), 0);  // not a number

    EXPECT_TRUE(document.Delete("name"));
    EXPECT_FALSE(document.Exists("name"));
    // Deleting below a parent that does not exist is a failure, not a quiet success.
    EXPECT_FALSE(document.Delete("missing.deeper"));
}

TEST_F(Document, ClearEmptiesTheDocument) {
    EXPECT_TRUE(document.Clear());
    EXPECT_EQ(document.ToJson(), "{}");
    EXPECT_EQ(document.Count("list"), 0);
    // A cleared document is an empty object, so members can be set at once without another load.
    EXPECT_TRUE(document.SetValue("again", "1"));
    EXPECT_EQ(document.ToJson(), R"({"again":"1"})");
}

TEST(ScriptJsonWrite, WritesFailOnMissingParents) {
    ScriptJson document;
    EXPECT_EQ(document.ToJson(), "{}");
    // A write creates the last member of a path but not the parents before it: a.b fails while a
    // is missing, and a alone succeeds.
    EXPECT_FALSE(document.SetValue("a.b", "x"));
    EXPECT_FALSE(document.SetNumber("a.b", 1));
    EXPECT_TRUE(document.SetValue("a", "x"));
    EXPECT_EQ(document.ToJson(), R"({"a":"x"})");
}

}  // namespace
}  // namespace korvex::json
