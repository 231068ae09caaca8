/*
 * Sends one command to the page and then to each prepared child session, with hooks for the
 * bookkeeping around it. The senders are closures that write the command anew for every session,
 * and SendPageWide fixes the order of the steps. Applying and clearing a setting are that same
 * loop with a hook that records or forgets entries.
 */
#include "devtools/page/PageWide.h"

#include "devtools/cdp/SettingCommands.h"
#include "devtools/page/DevToolsPage.h"
#include "devtools/page/PageCommand.h"

namespace korvex::devtools {

SessionSender SenderOf(const DevToolsPage& page, PageWideCommand command)
{
    // The closure owns the command but holds the page by reference, and command.method is only a
    // view, so the page and the method's text must outlive the sender.
    return [&page, command = std::move(command)](const std::string& sessionId) {
        CommandWriter writer(command.method, sessionId, command.order);
        if (command.writeParams) {
            writer.BeginParams();
            command.writeParams(writer.Writer());
            writer.EndParams();
        }
        return writer.Call(page.connectionId, page.connectionKey);
    };
}

SessionSender SettingSender(const DevToolsPage& page, const SessionSetting& setting)
{
    return [&page, &setting](const std::string& sessionId) {
        return SendSetting(page.connectionId, page.connectionKey, sessionId, setting);
    };
}

bool SendPageWide(DevToolsPage& page, const SessionSender& send, const PageWideSteps& steps)
{
    if (!page.EnsureConnected())
        return false;
    // The lock is held until the function returns, so the hooks and the sends to the children run
    // under it too.
    const SettingsApplicationLock applying(page.connectionKey);
    if (steps.beforeSending)
        steps.beforeSending();
    json::JsonDocument reply;
    const bool pageAccepted = ParseReply(send({}), reply);
    if (pageAccepted && steps.whenPageAccepted)
        steps.whenPageAccepted(reply);
    bool anyAccepted = pageAccepted;
    if (steps.childrenNeedPage && !pageAccepted)
        return false;
    for (const ChildSession& child : PreparedChildSessions(page.connectionKey)) {
        json::JsonDocument childReply;
        if (!ParseReply(send(child.sessionId), childReply))
            continue;
        anyAccepted = true;
        if (steps.whenChildAccepted)
            steps.whenChildAccepted(child, childReply);
    }
    // If the page refuses and one child accepts, the result is true with anySessionCounts and
    // false without it.
    return steps.anySessionCounts ? anyAccepted : pageAccepted;
}

bool SendPageWide(DevToolsPage& page, PageWideCommand command, const PageWideSteps& steps)
{
    return SendPageWide(page, SenderOf(page, std::move(command)), steps);
}

bool ApplyPageWideSetting(DevToolsPage& page, SessionSetting setting)
{
    PageWideSteps steps;
    // The hook and the sender both refer to the local setting, which works because SendPageWide
    // finishes with them before this function returns. The connection key is filled in here, after
    // EnsureConnected has run.
    steps.whenPageAccepted = [&page, &setting](const json::JsonDocument&) {
        setting.connectionKey = page.connectionKey;
        RecordSessionSetting(setting);
    };
    return SendPageWide(page, SettingSender(page, setting), steps);
}

bool ClearPageWideSetting(DevToolsPage& page, int kind, PageWideCommand command)
{
    PageWideSteps steps;
    // The entries are gone before the command is sent, so they stay forgotten even if the page
    // refuses it; without a connection this hook is not reached.
    steps.beforeSending = [&page, kind] { ForgetSessionSettings(page.connectionKey, kind); };
    return SendPageWide(page, std::move(command), steps);
}

}  // namespace korvex::devtools
