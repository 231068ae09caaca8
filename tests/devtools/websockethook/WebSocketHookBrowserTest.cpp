// The WebSocket hook against a headless Chromium: pages open sockets to a local echo server, and the
// hook lists them, sends on them and changes what they send and receive.
#include "devtools/commands/NewDocumentScripts.h"
#include "devtools/websockethook/DevToolsWebSocketHook.h"
#include "tests/devtools/page/support/BrowserTab.h"
#include "tests/devtools/page/support/BrowserTestBed.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/devtools/websockethook/support/EchoServer.h"

#include <gtest/gtest.h>

namespace korvex::devtools::testing {
namespace {

// Set by Environment::SetUp and deleted in TearDown, so it is valid while tests run and null
// during static initialisation.
BrowserTestBed* bed = nullptr;

// Opens ?count= sockets (2 when left out) to the echo server on ?port=, at /s1, /s2, ...; the second
// receives binary data as an ArrayBuffer. What each socket's onmessage and message listener get is
// appended to window.__got as "on<n>:<data>" and "add<n>:<data>".
constexpr const char* kSocketsPage = R"html(<!doctype html><meta charset="utf-8"><script>
const query = new URLSearchParams(location.search);
const count = Number(query.get('count') || 2);
window.__got = [];
window.__sockets = [];
window.__opened = 0;
for (let i = 1; i <= count; i++) {
  const socket = new WebSocket('ws://127.0.0.1:' + query.get('port') + '/s' + i);
  if (i === 2) socket.binaryType = 'arraybuffer';
  const shown = data => typeof data === 'string' ? data : '[binary]';
  socket.onmessage = e => __got.push('on' + i + ':' + shown(e.data));
  socket.addEventListener('message', e => __got.push('add' + i + ':' + shown(e.data)));
  socket.addEventListener('open', () => { window.__opened++; });
  __sockets.push(socket);
}
</script>)html";

// Creates one test bed for all tests of the program, and adds the sockets page to its routes.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        bed = new BrowserTestBed([](httplib::Server& routes) {
            routes.Get("/sockets.html", [](const httplib::Request&, httplib::Response& response) {
                SendHtml(response, kSocketsPage);
            });
        });
    }
    void TearDown() override
    {
        delete bed;
        bed = nullptr;
    }
};

// Registers the environment during static initialisation, before the tests run. GoogleTest takes
// ownership of the object, so it is not deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// Each test gets its own echo server and tab, so received messages and socket numbers start
// afresh. The order of the members matters: page refers into tab and must come after it.
class WebSocketHook : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tab.Opened()); }

    // Loads the sockets page and waits until its sockets are open.
    bool LoadSockets(int count = 2)
    {
        // The page counts open events in window.__opened, which Text returns as a string: for two
        // sockets the wait ends at "2". Sending earlier would fail on a socket that is still
        // connecting.
        return tab.Load("/sockets.html?port=" + std::to_string(echo.Port()) + "&count=" + std::to_string(count)) &&
               WaitUntil([&] { return tab.Text("window.__opened") == std::to_string(count); });
    }

    // What the server received for one message the page (or an operation) sends after this call.
    template <typename SendOne>
    EchoServer::Message ServerSees(SendOne send)
    {
        // The count before sending is the index of the new message: with 3 received, it waits for
        // a fourth and returns element 3. This holds only if no earlier message is still on its
        // way.
        const std::size_t before = echo.Received().size();
        // The failure texts differ from what the tests expect, so the comparison fails and prints
        // the reason.
        if (!send())
            return {false, "(not sent)"};
        if (!echo.WaitForCount(before + 1))
            return {false, "(nothing arrived)"};
        return echo.Received()[before];
    }

    EchoServer::Message PageSends(const std::string& text, int socket = 1)
    {
        // send() returns undefined, so the comma expression supplies 'sent' as proof that it did
        // not throw. The text goes between single quotes unescaped and must hold no quote,
        // backslash or line break. Sockets count from 1, the array from 0.
        return ServerSees([&] {
            return tab.Text("__sockets[" + std::to_string(socket - 1) + "].send('" + text + "'), 'sent'") == "sent";
        });
    }

    EchoServer echo;
    BrowserTab tab{*bed};
    DevToolsPage& page = tab.Page();
};

// An expected text message; the first member is true for binary data, as in the bytes test below.
EchoServer::Message Text(const std::string& data)
{
    return {false, data};
}

TEST_F(WebSocketHook, ListsTheSocketsOfDocumentsMadeAfterTheInstallOnly)
{
    ASSERT_TRUE(LoadSockets());
    std::vector<HookedSocket> sockets;
    // The page was loaded before the install, so its sockets are unknown to the hook; listing
    // gives 0, and sending and adding a rule fail.
    EXPECT_EQ(ListWebSockets(page, sockets), 0) << "a document made before the install";
    EXPECT_FALSE(SendWebSocketText(page, "x", 1));
    EXPECT_FALSE(AddWebSocketRule(page, {"a", "b"}));

    ASSERT_TRUE(InstallWebSocketHook(page));
    const std::string hook = page.webSocketHookId;
    ASSERT_FALSE(hook.empty());
    // The second install must succeed without adding anything: the id stays the same and the page
    // still has one script.
    ASSERT_TRUE(InstallWebSocketHook(page));
    EXPECT_EQ(page.webSocketHookId, hook);
    EXPECT_EQ(page.newDocumentScripts.size(), 1u) << "installing twice adds the script once";

    // The script acts on new documents, so the page is loaded again before its sockets can be
    // listed.
    ASSERT_TRUE(LoadSockets());
    // An assertion rather than an expectation, because the lines below index the vector.
    ASSERT_EQ(ListWebSockets(page, sockets), 2);
    EXPECT_EQ(sockets[0].id, 1);
    EXPECT_EQ(sockets[0].url, echo.Url("/s1"));
    // 1 is the WebSocket state OPEN, and "blob" below is the default binaryType; the page changes
    // it for its second socket alone.
    EXPECT_EQ(sockets[0].readyState, 1);
    EXPECT_EQ(sockets[0].binaryType, "blob");
    EXPECT_EQ(sockets[1].id, 2);
    EXPECT_EQ(sockets[1].binaryType, "arraybuffer");
    HookedSocket second;
    ASSERT_TRUE(GetWebSocketInfo(page, 2, second));
    EXPECT_EQ(second.url, echo.Url("/s2"));
    EXPECT_EQ(second.readyState, 1);
    EXPECT_EQ(second.binaryType, "arraybuffer");
    EXPECT_FALSE(GetWebSocketInfo(page, 9, second)) << "no such socket";

    ASSERT_TRUE(RemoveWebSocketHook(page));
    // The cleared id is what lets the later install add the script again instead of taking it for
    // present.
    EXPECT_TRUE(page.webSocketHookId.empty());
    ASSERT_TRUE(LoadSockets());
    EXPECT_EQ(ListWebSockets(page, sockets), 0) << "removed from new documents";
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(LoadSockets());
    EXPECT_EQ(ListWebSockets(page, sockets), 2) << "a later install really installs again";
}

TEST_F(WebSocketHook, SendsTextBytesAndScriptDataExactly)
{
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(LoadSockets());
    // Texts that could break a script they are pasted into: both quotes, line breaks, a backslash,
    // a closing script tag and U+2028, which older JavaScript treats as a line end inside a
    // string. The empty text must arrive as a message too.
    for (const std::string text : {"it's", "say \"hi\"", "line\nfeed", "crlf\r\nend", "back\\n slash", "中文",
                                   "emoji 😀", "</script>", "sep\u2028arator", ""}) {
        EXPECT_EQ(ServerSees([&] { return SendWebSocketText(page, text, 1); }), Text(text)) << text;
    }
    EXPECT_FALSE(SendWebSocketText(page, "x", 9)) << "no such socket";

    // 255 is never valid in UTF-8, so these bytes could not pass as a text message. The empty
    // vector must still send an empty binary message.
    for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{1, 2, 255}, std::vector<std::uint8_t>{}}) {
        const EchoServer::Message expected{true, std::string(bytes.begin(), bytes.end())};
        EXPECT_EQ(ServerSees([&] { return SendWebSocketBytes(page, bytes, 2); }), expected) << bytes.size();
    }

    ASSERT_EQ(tab.Text("window.__payload = 'from a global', 'set'"), "set");
    // The script sets data, here from a global of the page. Its closing line comment would swallow
    // whatever were appended on the same line.
    EXPECT_EQ(ServerSees([&] { return SendWebSocketByScript(page, "data = window.__payload + '!'; // the end", 1); }),
              Text("from a global!"));
}

TEST_F(WebSocketHook, SendRulesChangeThePagesOwnTraffic)
{
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(LoadSockets());
    struct Row {
        const char* pattern;
        const char* replacement;
        RuleType type;
        std::string seen;
    };
    // For "banana", AllMatches gives "bbnbnb" and FirstMatch "bbnana". A Literal brings its own
    // slashes and flags: /A+/i ignores case but has no g, so it replaces once, "bXnana". In the
    // last row $1 inserts the group, and both "na" become "[a]".
    for (const Row& row : {Row{"a", "b", RuleType::AllMatches, "bbnbnb"}, Row{"a", "b", RuleType::FirstMatch, "bbnana"},
                           Row{"/A+/i", "X", RuleType::Literal, "bXnana"}, Row{"n(a)", "[$1]", RuleType::AllMatches, "ba[a][a]"}}) {
        // The fifth value is false for data that is sent and true for data that is received; the
        // last is the id of the socket concerned.
        const WebSocketRule rule{row.pattern, row.replacement, 0, row.type, false, 1};
        ASSERT_TRUE(AddWebSocketRule(page, rule)) << row.pattern;
        EXPECT_EQ(PageSends("banana"), Text(row.seen)) << row.pattern;
        EXPECT_EQ(PageSends("banana", 2), Text("banana")) << "another socket's traffic is its own";
        ASSERT_TRUE(RemoveWebSocketRule(page, rule));
        EXPECT_EQ(PageSends("banana"), Text("banana")) << "removal restores the traffic";
    }

    const WebSocketRule rule{"a", "b", 0, RuleType::AllMatches, false, 1};
    ASSERT_TRUE(AddWebSocketRule(page, rule));
    ASSERT_TRUE(AddWebSocketRule(page, rule));
    EXPECT_EQ(tab.Text("Tamrik_WS_GZ.length"), "1") << "an identical rule is stored once";
    // One removal is enough after two adds, since the rule was stored once.
    ASSERT_TRUE(RemoveWebSocketRule(page, rule));

    // An unclosed group, a literal without its opening slash and one with an unclosed character
    // class. Each must be refused when added; the checks below show that nothing was stored and
    // that sending still works.
    for (const Row& invalid : {Row{"(", "x", RuleType::AllMatches, ""}, Row{"a+/i", "x", RuleType::Literal, ""},
                               Row{"/[/", "x", RuleType::Literal, ""}})
        EXPECT_FALSE(AddWebSocketRule(page, {invalid.pattern, invalid.replacement, 0, invalid.type, false, 1}))
            << invalid.pattern;
    EXPECT_EQ(tab.Text("Tamrik_WS_GZ.length"), "0");
    EXPECT_EQ(PageSends("banana"), Text("banana")) << "the page's traffic is untouched";
}

// Rule texts go into the page as they are: a quote, a backslash, a slash or a line break in a
// pattern or a replacement neither ends the script nor changes what the expression matches. The
// rules apply to what SendWebSocketText sends too.
TEST_F(WebSocketHook, RuleTextsKeepEveryCharacterAndApplyToTheProgramsOwnSends)
{
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(LoadSockets());
    struct Row {
        const char* pattern;
        const char* replacement;
        RuleType type;
        const char* sent;
        const char* seen;
    };
    // In the \d+ row the digits of a1b22c\d become #, while its backslash and d stay. The line
    // feed row leaves the carriage return in place. In the $& row the match b is put back between
    // a quote and a backslash, so abc becomes a"b\'c with a line feed before the c.
    const Row rows[] = {
        {"\"", "'", RuleType::AllMatches, "say \"hi\"", "say 'hi'"},
        {"'", "\"", RuleType::AllMatches, "it's", "it\"s"},
        {"\\d+", "#", RuleType::AllMatches, "a1b22c\\d", "a#b#c\\d"},
        {"\\\\", "/", RuleType::AllMatches, "a\\b\\c", "a/b/c"},
        {"a/b", "x", RuleType::AllMatches, "a/b a/b", "x x"},
        {"/a\\/b/", "x", RuleType::Literal, "a/b a/b", "x a/b"},
        {"\n", "<br>", RuleType::AllMatches, "l1\nl2\r\nl3", "l1<br>l2\r<br>l3"},
        {"b", "\"$&\\'\n", RuleType::FirstMatch, "abc", "a\"b\\'\nc"},
        {"</script>", "<\\/script>", RuleType::AllMatches, "x</script>", "x<\\/script>"},
    };
    for (const Row& row : rows) {
        const WebSocketRule rule{row.pattern, row.replacement, 0, row.type, false, 1};
        ASSERT_TRUE(AddWebSocketRule(page, rule)) << row.pattern;
        // Sent through the hook and not with PageSends, whose quoting could not carry these texts.
        EXPECT_EQ(ServerSees([&] { return SendWebSocketText(page, row.sent, 1); }), Text(row.seen)) << row.pattern;
        ASSERT_TRUE(RemoveWebSocketRule(page, rule)) << row.pattern;
        // The same text must now arrive unchanged, which shows that the removal found the rule
        // despite its special characters.
        EXPECT_EQ(ServerSees([&] { return SendWebSocketText(page, row.sent, 1); }), Text(row.sent)) << row.pattern;
    }
    EXPECT_EQ(tab.Text("Tamrik_WS_GZ.length"), "0") << "each rule was found again to be removed";
}

// A handler the page puts in later, by onmessage or a listener, sees the filtered data too, and a
// listener the page takes away again is never called.
TEST_F(WebSocketHook, HandlersSetLaterAreFilteredAndRemovedListenersStayRemoved)
{
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(LoadSockets());
    ASSERT_TRUE(AddWebSocketRule(page, {"a", "o", 0, RuleType::AllMatches, true, 1}));
    // Replaces the page's onmessage, so no "on1:" entry may follow, while the listener from the
    // page load stays and reports as "add1:". Reading onmessage must give back a function.
    ASSERT_EQ(tab.Text("(() => { const s = __sockets[0];"
                       " s.onmessage = e => __got.push('new1:' + e.data);"
                       " const gone = e => __got.push('removed1:' + e.data);"
                       " s.addEventListener('message', gone); s.removeEventListener('message', gone);"
                       " return typeof s.onmessage; })()"),
              "function");
    EXPECT_EQ(PageSends("banana"), Text("banana"));
    // Messages are handled in order: once the second one's handlers ran, the first one's have too.
    EXPECT_EQ(PageSends("end"), Text("end"));
    // Waits for the entries of the second message from both handlers; by then a wrongly kept
    // listener would have left its "removed1:" entry.
    ASSERT_TRUE(WaitUntil([&] { return tab.Text("__got.includes('new1:end') && __got.includes('add1:end')") == "true"; }));
    // Sorted, because the order in which the two handlers run is not under test. "end" has no a
    // and passes unchanged.
    EXPECT_EQ(tab.Text("__got.slice().sort().join('|')"), "add1:bonono|add1:end|new1:bonono|new1:end");
}

TEST_F(WebSocketHook, ReceiveRulesChangeWhatEveryMessageHandlerSees)
{
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(LoadSockets());
    ASSERT_TRUE(AddWebSocketRule(page, {"a", "o", 0, RuleType::AllMatches, true, 1}));
    EXPECT_EQ(PageSends("banana"), Text("banana")) << "a receive rule leaves what is sent";
    // One echoed message makes two entries, one from onmessage and one from the listener; both
    // must show "bonono".
    ASSERT_TRUE(WaitUntil([&] { return tab.Text("__got.length") == "2"; }));
    EXPECT_EQ(tab.Text("__got.slice().sort().join('|')"), "add1:bonono|on1:bonono");
}

TEST_F(WebSocketHook, CallbacksFilterTheDataOfOneSocket)
{
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(LoadSockets());
    // The body ends in a line comment, which must not swallow code that follows it.
    ASSERT_TRUE(SetWebSocketCallback(page, "data = data.toUpperCase(); // shout", false, 1));
    ASSERT_TRUE(SetWebSocketCallback(page, "data = '<' + data + '>';", true, 1));
    // The send callback makes ABC of abc, the server echoes ABC, and the receive callback turns
    // that into <ABC> for both handlers.
    EXPECT_EQ(PageSends("abc"), Text("ABC"));
    ASSERT_TRUE(WaitUntil([&] { return tab.Text("__got.length") == "2"; }));
    EXPECT_EQ(tab.Text("__got.slice().sort().join('|')"), "add1:<ABC>|on1:<ABC>");
    // An empty body takes the callback away; the send callback is cleared the same way next, after
    // which its global is null and abc arrives as it is.
    ASSERT_TRUE(SetWebSocketCallback(page, "", true, 1));

    ASSERT_TRUE(SetWebSocketCallback(page, "", false, 1));
    EXPECT_EQ(tab.Text("window.Tamrik_WSFun_FS_1"), "null");
    EXPECT_EQ(PageSends("abc"), Text("abc"));
    EXPECT_FALSE(SetWebSocketCallback(page, "data = ;", false, 1)) << "a body that is not JavaScript";
}

TEST_F(WebSocketHook, TwoPageObjectsOnOneTargetWrapEverySocketOnce)
{
    // Copied before any install, so its webSocketHookId is empty and it cannot tell from its own
    // state that the hook is there. Both installs add their script, and each new document runs it
    // twice.
    DevToolsPage other = page;
    ASSERT_TRUE(InstallWebSocketHook(page));
    ASSERT_TRUE(InstallWebSocketHook(other));
    EXPECT_NE(other.webSocketHookId, page.webSocketHookId) << "each object added its script";
    ASSERT_TRUE(LoadSockets());
    std::vector<HookedSocket> sockets;
    // Still two sockets with ids 1 and 2: the second run of the script must not list them again.
    ASSERT_EQ(ListWebSockets(page, sockets), 2);
    EXPECT_EQ(sockets[1].id, 2);
    const std::size_t before = echo.Received().size();
    EXPECT_EQ(PageSends("once"), Text("once"));
    // One socket's messages arrive in order: a second copy of the first would come before the next.
    EXPECT_EQ(PageSends("next"), Text("next")) << "sent once, not once per wrapper";
    // Two sends, two messages: a send that went through two wrappers would raise the count
    // further.
    EXPECT_EQ(echo.Received().size(), before + 2);
}

}  // namespace
}  // namespace korvex::devtools::testing
