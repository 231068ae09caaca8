/*
 * Feeds ScriptJson texts that are broken, oversized or written to be run as script, and checks
 * that they are either refused whole or kept as plain data. A global named hacked serves as the
 * tripwire: the scripts in the texts would set it, and the tests ask the document's engine whether
 * it exists. The last test loads documents on several threads at once, each thread with its own.
 */
#include "json/scriptjson/ScriptJson.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace korvex::json {
namespace {

// Whether any script from a loaded text ran: each of the hostile texts below sets this global.
bool Hacked(ScriptJson& document) {
    // typeof gives "undefined" for a name that was never declared instead of throwing, so the
    // question itself cannot fail on a missing global.
    return document.GetEngine()->EvalText("typeof hacked") != "undefined";
}

TEST(ScriptJsonHostile, BodiesThatAreNotJsonLoadNothing) {
    // Several bodies are valid JavaScript but not JSON, such as unquoted keys, single quotes, a
    // trailing comma or a comment, so evaluating the text instead of parsing it would let them
    // through. The body with a zero byte is given its length, 8 + 1 + 8 = 17; without it the
    // string would end at the zero and be valid JSON.
    const std::vector<std::string> bodies = {
        "",
        "   ",
        "not json",
        "<html><body>502 Bad Gateway</body></html>",
        R"({"result": {"comments": [{"text": "cut)",
        R"({"result": {"cursor": "1"}})" "}",
        "(function(){ hacked = 1; return {result: {comments: [1, 2]}}; })()",
        "hacked = 1, {\"result\": {\"comments\": [1]}}",
        "{result: {comments: [1]}}",
        "{'result': {'comments': [1]}}",
        "[1, 2, ]",
        "{\"result\": 1} // comment",
        "\");hacked = 1;//",
        "{\"a\": \"\xFF\xFE\"",
        std::string("{\"a\": 1}\0{\"b\": 2}", 17),
        std::string(100000, '[') ,
    };
    for (const std::string& body : bodies) {
        ScriptJson document;
        ScriptError error;
        EXPECT_FALSE(document.Load(body, &error)) << body.substr(0, 60);
        EXPECT_NE(error.Number, 0) << body.substr(0, 60);
        // Reads after a failed load must give empty results, and the engine must still be there
        // for Hacked to ask.
        EXPECT_EQ(document.Count("result.comments"), 0);
        EXPECT_EQ(document.GetText("result.cursor"), "");
        EXPECT_EQ(document.GetObject("result.comments[0]['create_time']").ToJson(), "");
        EXPECT_FALSE(Hacked(document)) << body.substr(0, 60);
    }
}

TEST(ScriptJsonHostile, StringsHoldingScriptAreOnlyData) {
    // In this raw string the backslashes belong to the JSON. The nickname's \\\" therefore decodes
    // to one backslash and one quote, which would close a string literal if the text were pasted
    // into script unescaped.
    const std::string body = R"({"result": {"cursor": "\");hacked = 1;//", "comments": [
        {"text": "');hacked = 1;//", "create_time": 1,
         "user": {"nickname": "\\\");hacked=1;//", "uid": "]; hacked = 1; [", "sec_uid": "x"}}]}})";
    ScriptJson document;
    ASSERT_TRUE(document.Load(body));
    EXPECT_EQ(document.GetText("result.cursor"), "\");hacked = 1;//");
    EXPECT_EQ(document.GetText("result.comments[0].text"), "');hacked = 1;//");
    EXPECT_EQ(document.GetText("result.comments[0].user.nickname"), "\\\");hacked=1;//");
    EXPECT_EQ(document.GetText("result.comments[0].user.uid"), "]; hacked = 1; [");
    // The copy has its own engine, so the text crosses from one engine to another and has to
    // survive that second trip as data too.
    ScriptJson copy = document.GetObject("result.comments[0]");
    EXPECT_EQ(copy.GetText("user.nickname"), "\\\");hacked=1;//");
    EXPECT_FALSE(Hacked(document));
    EXPECT_FALSE(Hacked(copy));
}

TEST(ScriptJsonHostile, InvalidUtf8IsRepairedNotRejected) {
    ScriptJson document;
    // The literals are split after \xFF because a hex escape would otherwise swallow the following
    // b. The stray \xFF and the unfinished \xC3 each become one U+FFFD, and the quote after \xC3
    // still closes the string. The six bytes in comments are a surrogate pair encoded half by half
    // and join into one four-byte character.
    ASSERT_TRUE(document.Load("{\"result\": {\"cursor\": \"a\xFF" "b\xC3\", \"comments\": [\"\xED\xA0\xBD\xED\xB8\x80\"]}}"));
    EXPECT_EQ(document.GetText("result.cursor"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(document.GetText("result.comments[0]"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(document.Count("result.comments"), 1);
}

TEST(ScriptJsonHostile, ByteOrderMarkInFrontIsAccepted) {
    ScriptJson document;
    ASSERT_TRUE(document.Load("\xEF\xBB\xBF{\"result\": {\"cursor\": \"5\"}}"));
    EXPECT_EQ(document.GetText("result.cursor"), "5");
}

TEST(ScriptJsonHostile, TenMegabyteBodies) {
    // The doubled backslashes put a JSON escape pair into the body, so the parser has to decode an
    // emoji in every one of the comments.
    const std::string text = "很长的评论 long comment text \\ud83d\\ude00" + std::string(1000, '.');
    const std::string comment = R"({"text": ")" + text + R"(", "create_time": 1700000000,)"
                                R"( "user": {"sec_uid": "MS4wLjABAAAA", "nickname": "n", "uid": "1"}},)";
    std::string body = R"({"result": {"cursor": "20", "comments": [)";
    int comments = 0;
    while (body.size() < (10u << 20)) {
        body += comment;
        ++comments;
    }
    body += R"({"text": "last"}]}})";
    ScriptJson document;
    ASSERT_TRUE(document.Load(body));
    // The loop counted its own comments; the closing piece adds one more, whose zero-based index
    // is therefore exactly that count.
    EXPECT_EQ(document.Count("result.comments"), comments + 1);
    EXPECT_EQ(document.GetText("result.comments[0].text"),
              "很长的评论 long comment text \xF0\x9F\x98\x80" + std::string(1000, '.'));
    EXPECT_EQ(document.GetText("result.comments[" + std::to_string(comments) + "].text"), "last");

    // The same body cut short, and one long text that never closes.
    EXPECT_FALSE(document.Load(body.substr(0, body.size() - 3)));
    EXPECT_EQ(document.Count("result.comments"), 0);
    EXPECT_FALSE(document.Load("{\"result\": \"" + std::string(10u << 20, 'x')));
    EXPECT_EQ(document.GetText("result"), "");
}

// Each worker has its own documents; nothing in them is shared between threads.
TEST(ScriptJsonHostile, WorkersUseTheirOwnDocumentsSideBySide) {
    // Sized before the threads start, so each worker touches just its own element and no lock is
    // needed.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 4; ++worker) {
        workers.emplace_back([worker, &failures] {
            ScriptJson document;
            for (int page = 0; page < 25; ++page) {
                // Pages stay below 1000, so no two workers share a cursor: worker 2 on page 7
                // expects 2007, and a value leaking from another thread would show up as a
                // mismatch.
                const std::string cursor = std::to_string(worker * 1000 + page);
                document.Clear();
                const bool loaded = document.Load(R"({"result": {"cursor": ")" + cursor +
                                                  R"(", "comments": [{"create_time": 5}]}})");
                if (!loaded || document.GetText("result.cursor") != cursor ||
                    document.GetObject("result.comments[0]['create_time']").ToJson() != "5") {
                    ++failures[worker];
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        // The counters may be read only after every worker has finished.
        worker.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace korvex::json
