/*
 * Connects a real page object to a scripted browser, so tests can check which commands go out and
 * how refusals or missing answers are handled. SetUp installs Answer as the responder, opens a
 * page and connects; from then on each command is answered, refused or held by looking up its
 * method and session. Tests add child sessions by sending attach events and read the traffic back
 * through Sent. The refusal and hold sets are shared with the responder and guarded by one lock.
 */
#pragma once

#include "devtools/cdp/SessionSettings.h"
#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/cdp/EventTestSupport.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvex::devtools::testing {

inline constexpr int kFakeReplyTimeoutMs = 4000;

// Copies the command's id so that the answer finds its caller, and its session when there is one.
// Command 7 in session S1 with result {} gives {"id":7,"result":{},"sessionId":"S1"}; a command
// for the page itself gets no sessionId.
inline std::string Reply(const std::string& command, const std::string& result)
{
    std::string reply = "{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) + ",\"result\":" + result;
    const std::string session = FakeBrowser::SessionIdOf(command);
    return reply + (session.empty() ? "}" : ",\"sessionId\":\"" + session + "\"}");
}

inline std::string ErrorReply(const std::string& command)
{
    return "{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) +
           R"(,"error":{"code":-32000,"message":"refused"}})";
}

// A page object connected to a fake browser that answers every command: scripts and breakpoints get
// ids of their own, and a method can be refused or held per session.
class FakePage : public ::testing::Test {
protected:
    // The responder goes in before the page is opened and connected, because commands sent while
    // connecting need answers too. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        StartAutomation(kFakeReplyTimeoutMs, true);
        browser.SetResponder([this](int, const std::string& command) { return Answer(command); });
        const ConnectionRef connection = OpenPage(browser, "P");
        ASSERT_GT(connection.connectionId, 0);
        page.webSocketUrl = "ws://127.0.0.1:" + std::to_string(browser.Port()) + PagePath("P");
        page.connectionId = connection.connectionId;
        page.connectionKey = connection.connectionKey;
        ASSERT_TRUE(page.EnsureConnected());
    }

    // Keys have the form "method@session", so "Debugger.enable@S1" means one child and
    // "Debugger.enable@" the page itself. Refusing is checked first and wins if a key is in both
    // sets.
    std::vector<std::string> Answer(const std::string& command)
    {
        const std::string method = FakeBrowser::MethodOf(command);
        const std::string session = FakeBrowser::SessionIdOf(command);
        std::lock_guard guard(lock);
        if (refusing.count(method + "@" + session) != 0)
            return {ErrorReply(command)};
        if (held.count(method + "@" + session) != 0) {
            // No reply goes out, so the caller stays waiting. The whole command is kept because
            // Reply needs its id and session to answer it later.
            heldCommands.push_back(command);
            return {};
        }
        // The identifier names its session, "id-page" or "id-S1", so a later command that quotes
        // it shows which session the script was added in.
        if (method == "Page.addScriptToEvaluateOnNewDocument")
            return {Reply(command, R"({"identifier":"id-)" + (session.empty() ? "page" : session) + "\"}")};
        if (method == "Debugger.setBreakpointByUrl")
            return {Reply(command, R"({"breakpointId":"1:4:0:app.js","locations":[]})")};
        return {Reply(command, "{}")};
    }

    // The method refused (an error answer) in that session ("" for the page).
    void Refuse(const std::string& method, const std::string& session)
    {
        std::lock_guard guard(lock);
        refusing.insert(method + "@" + session);
    }

    // Announces the child as waiting for the debugger, so it counts as stopped until the page
    // sends Runtime.runIfWaitingForDebugger to it.
    void AttachChild(const std::string& session, const std::string& target)
    {
        browser.SendText(1, EventText("Target.attachedToTarget",
                                      R"({"sessionId":")" + session + R"(","targetInfo":{"targetId":")" + target +
                                          R"(","type":"iframe"},"waitingForDebugger":true})"));
    }

    // Sessions are numbered from 1, so a count of 2 attaches S1/T1 and S2/T2. Both waits compare
    // with totals for the connection, so call this once, before other children are attached.
    void AttachPreparedChildren(std::size_t count)
    {
        for (std::size_t i = 1; i <= count; ++i)
            AttachChild("S" + std::to_string(i), "T" + std::to_string(i));
        std::vector<std::string> sessions;
        ASSERT_TRUE(WaitUntil([&] { return page.ListChildSessions(sessions) == static_cast<int>(count); }));
        // Preparing ends by letting each child run; nothing of it is left to arrive after this.
        ASSERT_TRUE(browser.WaitForReceived(1, [count](const std::vector<std::string>& received) {
            return static_cast<std::size_t>(std::count_if(received.begin(), received.end(), [](const std::string& c) {
                       return FakeBrowser::MethodOf(c) == "Runtime.runIfWaitingForDebugger";
                   })) == count;
        }));
    }

    // The commands received since the last call.
    std::vector<std::string> Sent()
    {
        // Received returns the full history of connection 1, and seen marks how much was handed
        // out before. With 5 commands received and seen at 3, the last 2 are returned and seen
        // becomes 5.
        std::vector<std::string> all = browser.Received(1);
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        return fresh;
    }

    std::vector<SessionSetting> Recorded(int kind) const
    {
        std::vector<SessionSetting> entries = SessionSettingsOf(page.connectionKey);
        std::erase_if(entries, [kind](const SessionSetting& entry) { return entry.kind != kind; });
        return entries;
    }

    FakeBrowser browser;
    DevToolsPage page;
    std::size_t seen = 0;
    // Guards refusing, held and heldCommands, which the responder uses while a test runs; a test
    // that touches held or heldCommands directly must take it as well.
    std::mutex lock;
    std::set<std::string> refusing;
    std::set<std::string> held;
    std::vector<std::string> heldCommands;
};

}  // namespace korvex::devtools::testing
