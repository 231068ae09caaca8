#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "devtools/page/PageCommand.h"
#include "devtools/page/PageTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

// The page object of one DevTools target (a tab, an iframe target, a worker). It is a value type:
// a copy copies every field deeply and refers to the same WebSocket connection; only Disconnect
// closes it. An object must not be used by two threads at once.
//
// Every operation that talks CDP follows one pattern: EnsureConnected, build the command
// (PageCommand, or a literal JSON text), RunCommand / RunLiteral, then read the reply by JSON
// pointer. Failures return the empty value of the operation's kind; nothing is thrown or logged.
// All texts are UTF-8.
class DevToolsPage {
public:
    // Fields, all empty or 0 until an attach.
    std::string webSocketUrl;  // "ws://127.0.0.1:<port>/devtools/page/<target id>"
    ConnectionId connectionId = 0;
    std::string targetId;
    ConnectionKey connectionKey = 0;
    std::string listUrl;  // "http://<host>:<port>/json/list" of the owning browser
    std::string title;    // the target descriptor as RefreshTargetInfo read it last
    std::string url;
    std::string type;
    std::string description;
    bool untouched = false;  // attached and not yet navigated or reloaded by this object
    FrameList frames;        // stored by the last GetFrameList
    std::string hostPort;    // "<host>:<port>" of the DevTools endpoint
    bool useXPath = false;   // element operations take XPath expressions instead of CSS selectors
    std::vector<std::string> newDocumentScripts;  // texts AddScriptOnNewDocument returned, until removed
    std::string webSocketHookId;                   // the WebSocket hook's script text; empty: not installed

    // Attaching and the connection (DevToolsPageConnection.cpp).
    void AttachByWebSocketUrl(const std::string& webSocketUrl);
    bool AttachByPort(int port, const std::string& targetId);
    bool IsTargetListed() const;
    // Opens (or adopts) the target's WebSocket and enables the domains the page relies on.
    bool EnsureConnected();
    void Disconnect();
    void CacheBrowserMajorVersion() const;

    // The command pattern: nothing is sent when EnsureConnected fails (result code 0).
    CallResult RunCommand(PageCommand& command);
    CallResult RunLiteral(std::string_view literalJson);
    // The same without waiting for the reply (input); true when the command was queued.
    bool PostCommand(PageCommand& command);

    // Script evaluation (DevToolsPageEvaluate.cpp). Without a context key the expression runs in
    // the page's default context; a key with a session part runs it in that child session.
    // True when the browser answered the evaluation; a script that throws still gives true with
    // result->exceptionThrown set.
    bool Evaluate(std::string_view expression, std::string_view contextKey = {}, EvaluationResult* result = nullptr);
    std::string GetLocation();
    bool SetLocation(std::string_view url);
    std::string GetTitle();
    bool SetTitle(std::string_view title);

    // Navigation (DevToolsPageNavigation.cpp).
    bool StopLoading();
    bool Navigate(const std::string& url, const std::string& referrer = {});
    // The same, with what the browser answered: the loader of the new document, or why not.
    NavigationReply StartNavigation(const std::string& url, const std::string& referrer = {});
    // The loader and address of the main frame's document now; empty when the page does not answer.
    DocumentIdentity CurrentDocument();
    bool Reload(int ignoreCache);
    bool GoBack();
    bool GoForward();

    // Readiness (DevToolsPageReadiness.cpp). timeoutMs 0 means 5000.
    bool IsLoadComplete(int timeoutMs = 0);
    bool AreAllFramesComplete(FrameList& list);
    void PruneFrameStates(const FrameList& list, bool keepListed);
    bool IsFrameLoadComplete(int index = 1);
    bool IsFrameLoadCompleteByMatch(std::string_view urlPart = {}, std::string_view namePart = {});
    std::string GetFrameContextKey(int index = 1);
    std::string GetFrameContextKeyByMatch(std::string_view urlPart = {}, std::string_view namePart = {});

    // Frames (DevToolsPageFrames.cpp).
    int GetFrameList(FrameList& list);
    bool GetFrames(FrameList& list);
    bool GetSessionFrames(FrameList& list, const FrameRecord& childFrame);
    int ListChildFrameTargets(FrameList& list) const;
    void FillFrameContexts(FrameList& list) const;
    FrameRecord GetMainFrame();
    int ListChildSessions(std::vector<std::string>& sessionIds) const;

    // The target descriptor from "/json/list" (DevToolsPageTarget.cpp).
    void RefreshTargetInfo();
    std::string GetTargetTitle();
    std::string GetTargetUrl();
    std::string GetTargetType();
    std::string GetTargetDescription();

    // Element operations by selector or XPath live in their own source file and are declared here.

private:
    // Waits 500 ms, then asks the frame's own context for its readyState.
    bool IsFrameReady(const FrameRecord* frame);
};

}  // namespace korvex::devtools
