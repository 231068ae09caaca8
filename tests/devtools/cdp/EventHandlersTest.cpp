/*
 * Feeds single events to the dispatcher and checks both what the registered handlers are given and
 * which commands go back to the browser. Handlers write their arguments into one list of notes,
 * joined into strings that the tests compare as a whole. Commands are collected by sending a
 * marker call and taking what the browser received before it. A test therefore registers its
 * handlers first, dispatches its events next and reads the sent commands last.
 */
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"
#include "tests/devtools/cdp/EventTestSupport.h"
#include "tests/devtools/support/WaitUntil.h"

#include <mutex>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

// Events are dispatched here on the test's own thread, so whatever they send is queued before
// the marker command that follows them.
class EventHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEventAutomation();
        page = OpenPage(browser);
        ASSERT_GT(page.connectionId, 0);
    }

    // The version is set without naming a connection, so it would outlive this test's page. Zero
    // puts back the unknown state that the file chooser test starts from.
    void TearDown() override { SetBrowserMajorVersion(0); }

    // Skips the browser's socket and hands the event straight to the dispatcher, under the ids of
    // the open page.
    void Dispatch(const std::string& method, const std::string& params, const std::string& session = "")
    {
        DispatchEvent(EventText(method, params, session), page.connectionId, page.connectionKey);
    }

    // The commands the browser got since the previous marker call, up to a new one.
    std::vector<std::string> SentBeforeMarker()
    {
        // The call returns only with its reply, so by then the browser has the marker and
        // everything queued ahead of it.
        EXPECT_EQ(Call(page.connectionId, R"({"method":"Marker"})", page.connectionKey).code, kCallReplied);
        const auto received = browser.Received(1);
        // Starts behind the previous marker and leaves out the new one. With two commands and a
        // marker received, the first call returns indexes 0 and 1 and sets seen to 3, where the
        // next call starts.
        std::vector<std::string> sent(received.begin() + static_cast<std::ptrdiff_t>(seen), received.end() - 1);
        seen = received.size();
        return sent;
    }

    // Takes the lock because a paused request is reported from a thread other than the test's own.
    void Note(const std::string& text)
    {
        std::lock_guard guard(lock);
        notes.push_back(text);
    }

    FakeBrowser browser;
    ConnectionRef page;
    std::size_t seen = 0;
    std::mutex lock;
    std::vector<std::string> notes;
};

TEST_F(EventHandlers, ADialogIsAnsweredWithTheHandlersObject)
{
    SetDialogOpeningHandler(
        page.connectionKey,
        [this](std::string& answer, bool hasBrowserHandler, const std::string& message, const std::string& type,
               const std::string& url, const std::string& defaultPrompt, const std::string& tag) {
            Note(std::to_string(hasBrowserHandler) + message + type + url + defaultPrompt + tag);
            // The message decides the answer, so one handler covers both a usable object and text
            // that is not JSON.
            answer = message == "bad" ? "not json" : R"({"params":{"accept":true,"promptText":"ok"}})";
        },
        "tag");
    Dispatch("Page.javascriptDialogOpening",
             R"({"url":"u","frameId":"F","message":"hi","type":"prompt","hasBrowserHandler":true,"defaultPrompt":"d"})",
             "S1");
    Dispatch("Page.javascriptDialogOpening", R"({"message":"bad","type":"alert"})");
    const auto sent = SentBeforeMarker();
    // Both dialogs reached the handler, as the notes show, but the answer that was not JSON sends
    // no command.
    ASSERT_EQ(sent.size(), 1u);
    // rfind with position 0 matches only at the start of the string. The comparison stops before
    // the id, whose value is given out at sending; method, session and id follow the handler's own
    // params.
    EXPECT_EQ(sent[0].rfind(R"({"params":{"accept":true,"promptText":"ok"},"method":"Page.handleJavaScriptDialog","sessionId":"S1","id":)", 0),
              0u)
        << sent[0];
    // Each note begins with the flag as 1 or 0. The second event has no url and no defaultPrompt,
    // and both arrive as empty strings: "0", "bad", "alert", "tag".
    EXPECT_EQ(notes, (std::vector<std::string>{"1hipromptudtag", "0badalerttag"}));
}

TEST_F(EventHandlers, AFileChooserIsAnsweredOnlyOnceTheBrowserVersionIsKnown)
{
    SetFileChooserHandler(
        page.connectionKey,
        [this](std::string& answer, bool single, const std::string& tag) {
            Note(std::to_string(single) + tag);
            // A single selection gets an answer with params; a multiple one gets an object without
            // them, which must not be sent.
            answer = single ? R"({"params":{"files":["/tmp/a.txt"]}})" : R"({"files":[]})";
        },
        "fc");
    const std::string single = R"({"frameId":"F","mode":"selectSingle","backendNodeId":3})";
    Dispatch("Page.fileChooserOpened", single);
    EXPECT_TRUE(SentBeforeMarker().empty());
    // While the version is unknown the handler is not even asked, so no answer is made that would
    // then be thrown away.
    EXPECT_TRUE(notes.empty());

    // Only events from here on are answered. The chooser opened before is not made up for, as the
    // single command below belongs to session S1.
    SetBrowserMajorVersion(156);
    Dispatch("Page.fileChooserOpened", single, "S1");
    Dispatch("Page.fileChooserOpened", R"({"frameId":"F","mode":"selectMultiple","backendNodeId":4})");
    const auto sent = SentBeforeMarker();
    ASSERT_EQ(sent.size(), 1u) << "an answer without params sends nothing";
    // The handler gave only the files. The backendNodeId 3 comes from the event and is added
    // inside params, so that the command names its input element.
    EXPECT_EQ(sent[0].rfind(R"({"params":{"files":["/tmp/a.txt"],"backendNodeId":3},"method":"DOM.setFileInputFiles","sessionId":"S1","id":)", 0),
              0u)
        << sent[0];
    EXPECT_EQ(notes, (std::vector<std::string>{"1fc", "0fc"}));
}

TEST_F(EventHandlers, EveryDebuggerPauseIsResumedAndListedBreakpointsReported)
{
    SetDebuggerPausedHandler(
        page.connectionKey,
        [this](const std::string& tag, const std::string& label, const std::string& breakpointId,
               const std::string& callFrameId, ConnectionId connectionId, const std::string& sessionId,
               ConnectionKey connectionKey) {
            EXPECT_EQ(connectionId, page.connectionId);
            EXPECT_EQ(connectionKey, page.connectionKey);
            Note(tag + label + breakpointId + callFrameId + sessionId);
        },
        "dbg");
    Breakpoint breakpoint;
    breakpoint.breakpointId = "br:1";
    breakpoint.label = "L";
    breakpoint.connectionKey = page.connectionKey;
    // The pause event carries only the id "br:1"; the label "L" that the handler receives comes
    // from this record.
    RecordBreakpoint(breakpoint);
    Dispatch("Debugger.paused", R"({"hitBreakpoints":["br:1"],"callFrames":[{"callFrameId":"cf"}],"reason":"other"})",
             "S1");
    // This pause hit no breakpoint. It is resumed all the same, since the page would otherwise
    // stand still, but the handler hears nothing of it.
    Dispatch("Debugger.paused", R"({"hitBreakpoints":[],"callFrames":[],"reason":"other"})");
    const auto sent = SentBeforeMarker();
    EXPECT_EQ(Methods(sent), (std::vector<std::string>{"Debugger.resume", "Debugger.resume"}));
    EXPECT_EQ(FakeBrowser::SessionIdOf(sent[0]), "S1");
    // The one note is made of the tag "dbg", label "L", breakpoint "br:1", call frame "cf" and
    // session "S1".
    EXPECT_EQ(notes, std::vector<std::string>{"dbgLbr:1cfS1"});
}

TEST_F(EventHandlers, NotifyingEventsReachTheirHandlers)
{
    const ConnectionKey key = page.connectionKey;
    SetDialogClosedHandler(key, [this](bool result, const std::string& input, const std::string& tag) {
        Note("closed " + std::to_string(result) + input + tag);
    }, "a");
    SetDownloadHandler(key, [this](const std::string& frameId, const std::string& url, const std::string& tag) {
        Note("download " + frameId + url + tag);
    }, "b");
    // Only three callbacks are filled in. The frame sent below has none here and must pass without
    // a note.
    WebSocketEventHandlers sockets;
    sockets.tag = "ws";
    sockets.created = [this](const std::string& id, const std::string& tag, const std::string& url) {
        Note("created " + id + tag + url);
    };
    sockets.frameReceived = [this](const std::string& id, const std::string& tag, std::int64_t opcode, bool mask,
                                   const std::string& payload) {
        Note("frame " + id + tag + std::to_string(opcode) + std::to_string(mask) + payload);
    };
    sockets.handshakeResponseReceived = [this](const std::string& id, const std::string& tag, const std::string& text) {
        Note("handshake " + id + tag + text);
    };
    SetWebSocketEventHandlers(key, sockets);
    NetworkEventHandlers network;
    network.tag = "net";
    network.dataReceived = [this](const std::string& id, const std::string& session, std::int64_t length,
                                  std::int64_t encoded, ConnectionId, const std::string& tag, ConnectionKey) {
        Note("data " + id + session + std::to_string(length) + "/" + std::to_string(encoded) + tag);
    };
    SetNetworkEventHandlers(key, network);
    // This dispatcher is set without a connection key and captures the fixture, so the test clears
    // it again before it ends.
    SetInterceptionDispatcher(
        [&](const std::string& text, const std::string& session, ConnectionId, ConnectionKey,
            const std::shared_ptr<HeldRequestAnswer>&) { Note(session + " " + text); });

    Dispatch("Page.javascriptDialogClosed", R"({"result":true,"userInput":"yes"})");
    Dispatch("Page.downloadWillBegin", R"({"frameId":"F","url":"http://x/dl.bin","guid":"g"})");
    Dispatch("Network.webSocketCreated", R"({"requestId":"r1","url":"ws://x/"})");
    Dispatch("Network.webSocketFrameReceived",
             R"({"requestId":"r1","timestamp":1,"response":{"opcode":1,"mask":false,"payloadData":"hello"}})");
    Dispatch("Network.webSocketFrameSent", R"({"requestId":"r1","response":{"opcode":1,"mask":true,"payloadData":"x"}})");
    Dispatch("Network.webSocketHandshakeResponseReceived", R"({"requestId":"r1","response":{"status":101}})");
    Dispatch("Network.dataReceived", R"({"requestId":"n1","dataLength":10,"encodedDataLength":4})", "S1");
    // Dispatched last on purpose: its note comes from another thread, and an earlier place would
    // make the order of the notes depend on timing.
    Dispatch("Fetch.requestPaused", R"({"requestId":"i1"})", "S2");
    // A held request is handed on on a thread of its own.
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard guard(lock);
        // Eight events give seven notes, because the sent frame has no callback.
        return notes.size() == 7;
    }));
    SetInterceptionDispatcher({});

    std::lock_guard guard(lock);
    // In the frame note, "10" is opcode 1 followed by mask 0; in the data note, "S110/4" is
    // session S1 followed by the lengths 10 and 4. The handshake and the paused request are handed
    // over as JSON text, not as separate fields.
    EXPECT_EQ(notes, (std::vector<std::string>{"closed 1yesa", "download Fhttp://x/dl.binb", "created r1wsws://x/",
                                               "frame r1ws10hello", R"(handshake r1ws{"status":101})",
                                               "data n1S110/4net",
                                               R"(S2 {"method":"Fetch.requestPaused","params":{"requestId":"i1"},"sessionId":"S2"})"}));
}

TEST_F(EventHandlers, ConsoleEventsHandTheFirstArgumentByItsType)
{
    SetConsoleHandler(
        page.connectionKey,
        [this](const std::string& type, const std::string& argumentType, double number, std::int64_t integer,
               const std::string& text, bool flag, const std::string& tag) {
            Note(type + "|" + argumentType + "|" + std::to_string(number) + "|" + std::to_string(integer) + "|" + text +
                 "|" + std::to_string(flag) + "|" + tag);
        },
        "c");
    // Wraps one argument in a full event and calls the console handling directly. The timestamp is
    // written with an exponent, a form of number the parser has to accept as well.
    auto console = [&](const std::string& args) {
        HandleConsoleEvent(EventText("Runtime.consoleAPICalled",
                                     R"({"type":"log","args":[)" + args + R"(],"executionContextId":1,"timestamp":1.797185862502623e+12})"),
                           page.connectionKey);
    };
    // In a raw string the escape stays as six characters, so it is the JSON parser that must turn
    // it into the three UTF-8 bytes expected below.
    console(R"({"type":"string","value":"\u4e2d"})");
    console(R"({"type":"number","value":42,"description":"42"})");
    console(R"({"type":"boolean","value":true})");
    console(R"({"type":"object","objectId":"1"})");
    // Text that cannot be parsed must not reach the handler: five events, four notes.
    HandleConsoleEvent("not json", page.connectionKey);
    // Fields that do not fit the argument's type keep zero, empty or false. The number 42 fills
    // both the double and the integer, while its description is not passed on as text.
    EXPECT_EQ(notes, (std::vector<std::string>{"log|string|0.000000|0|\xE4\xB8\xAD|0|c", "log|number|42.000000|42||0|c",
                                               "log|boolean|0.000000|0||1|c", "log|object|0.000000|0||0|c"}));
}

}  // namespace
