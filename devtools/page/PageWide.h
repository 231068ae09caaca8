#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/CommandWriter.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/SessionSettings.h"
#include "json/jsondom/JsonDocument.h"
#include "json/jsondom/JsonWriter.h"

#include <functional>
#include <string>
#include <string_view>

namespace korvex::devtools {

class DevToolsPage;

// Page-wide operations: a command that must reach the page and every child session attached to
// its connection (out-of-process frames), since each of them is a renderer of its own.

// Sends the operation's command to one session of the connection (empty: the page itself).
using SessionSender = std::function<CallResult(const std::string& sessionId)>;

// A row of a page-wide operation: its method and what it writes into "params" (nothing when empty).
struct PageWideCommand {
    std::string_view method;
    std::function<void(json::JsonWriter&)> writeParams{};
    CommandWriter::Order order = CommandWriter::Order::MethodFirst;
};
SessionSender SenderOf(const DevToolsPage& page, PageWideCommand command);
// Sends `setting` (read when sending, so it must outlive the sender) as its kind's description writes it.
SessionSender SettingSender(const DevToolsPage& page, const SessionSetting& setting);

// What an operation does around the sending, besides the command itself.
struct PageWideSteps {
    // Before anything is sent (forgetting or recording the entries of a kind).
    std::function<void()> beforeSending;
    // Once the page accepted the command, before the children are listed (recording its entry).
    std::function<void(const json::JsonDocument& pageReply)> whenPageAccepted;
    // For each child session that accepted the command.
    std::function<void(const ChildSession& child, const json::JsonDocument& reply)> whenChildAccepted;
    // Each session stands on its own: the result is true when any session accepted (a dialog of an
    // out-of-process frame is open in that frame's session only). Otherwise the page's acceptance
    // is the result.
    bool anySessionCounts = false;
    // The children are sent the command only when the page accepted it (what they accept is
    // recorded against the page's entry, which must exist).
    bool childrenNeedPage = false;
};

// The one loop of every page-wide operation: EnsureConnected; then, holding the connection's
// SettingsApplicationLock, beforeSending, the command to the page, whenPageAccepted when the page
// accepted it (a reply that is no error answer), and the command to every prepared child session
// (ListChildSessions). A child that refuses is not reported (the browser refuses some settings on
// frame targets: "Command can only be executed on top-level targets"). True when the page
// accepted; false without a connection.
bool SendPageWide(DevToolsPage& page, const SessionSender& send, const PageWideSteps& steps = {});
bool SendPageWide(DevToolsPage& page, PageWideCommand command, const PageWideSteps& steps = {});

// A setting of a recorded kind, sent as its kind's description writes it (SettingCommands.h) and
// recorded for the connection once the page accepted it, replacing the connection's entry of that
// kind; a child attached later then gets it from the replay.
bool ApplyPageWideSetting(DevToolsPage& page, SessionSetting setting);

// Forgets every entry of `kind` of the connection, then sends the command page-wide.
bool ClearPageWideSetting(DevToolsPage& page, int kind, PageWideCommand command);

}  // namespace korvex::devtools
