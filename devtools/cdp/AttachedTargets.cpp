/*
 * Brings newly attached DevTools sessions into working order and drops what is stored about
 * destroyed targets. For a page or iframe, the protocol domains are enabled first, then the stored
 * settings are replayed, and last the target is allowed to run. Other target types are just set
 * running.
 */
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/SessionSettings.h"

namespace korvex::devtools {

namespace {

bool Enable(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
            std::string_view method)
{
    CommandWriter command(method, sessionId);
    // Judged by the code alone: any reply counts, and the result's error is not looked at here.
    return command.Call(connectionId, connectionKey).code == kCallReplied;
}

bool AutoAttachChildren(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId)
{
    CommandWriter command("Target.setAutoAttach", sessionId);
    json::JsonWriter& w = command.Writer();
    command.BeginParams();
    w.Key("autoAttach");
    w.Bool(true);
    // New children pause at their start until Runtime.runIfWaitingForDebugger arrives, which
    // leaves time to prepare them; PrepareAttachedSession sends it.
    w.Key("waitForDebuggerOnStart");
    w.Bool(true);
    w.Key("flatten");
    w.Bool(true);
    command.EndParams();
    return command.Call(connectionId, connectionKey).code == kCallReplied;
}

}  // namespace

void ForgetDestroyedTarget(ConnectionKey connectionKey, const std::string& targetId)
{
    ForgetTargetScripts(connectionKey, targetId);
    std::string sessionId = SessionOfFrame(connectionKey, targetId);
    std::string childSession = ForgetChildTarget(connectionKey, targetId);
    // The frame's own session takes precedence; the one stored with the child target serves when
    // the frame has none.
    if (sessionId.empty())
        sessionId = std::move(childSession);
    if (!sessionId.empty())
        ForgetSessionBreakpoint(connectionKey, sessionId);
    ForgetFrameLoadStates(connectionKey, targetId);
    ForgetFrameContexts(connectionKey, targetId);
}

void PrepareAttachedSession(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                            const std::string& targetId, const std::string& type)
{
    if (type == "page" || type == "iframe") {
        // The chain stops at the first command without a reply. With the debugger off,
        // Debugger.enable is skipped and counts as done.
        const bool enabled = Enable(connectionId, connectionKey, sessionId, "Page.enable") &&
                             Enable(connectionId, connectionKey, sessionId, "Runtime.enable") &&
                             (DebuggerOff() || Enable(connectionId, connectionKey, sessionId, "Debugger.enable")) &&
                             AutoAttachChildren(connectionId, connectionKey, sessionId);
        {
            // Replay and marking happen under one lock, so another holder of it cannot come
            // between them. The block ends before the run command, whose wait for a reply then
            // does not hold the lock. The session is marked even when enabling failed and nothing
            // was replayed.
            const SettingsApplicationLock applying(connectionKey);
            if (enabled)
                ReplaySessionSettings(connectionId, connectionKey, sessionId, targetId);
            MarkChildSessionPrepared(connectionKey, sessionId);
        }
        // Let the child run even when it could not be prepared: a frame left waiting for the
        // debugger keeps its whole page from ever finishing its load.
        CommandWriter run("Runtime.runIfWaitingForDebugger", sessionId);
        run.Call(connectionId, connectionKey);
        return;
    }
    // Other types get no preparation but may be paused as well, so they are released too, without
    // waiting for a reply.
    CommandWriter run("Runtime.runIfWaitingForDebugger", sessionId);
    run.Send(connectionId);
}

}  // namespace korvex::devtools
