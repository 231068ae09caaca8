/*
 * Keeps the recorded settings in a list that belongs to the connection's own state, behind that
 * list's mutex. Recording, forgetting and reading all go through WithSettings, which does nothing
 * when the key names no connection. SettingsApplicationLock uses a second mutex that the list
 * functions never take, so they can be called while it is held.
 */
#include "devtools/cdp/SessionSettings.h"

#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/Connection.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace korvex::devtools {

namespace {

// The settings a connection recorded, in the order they were recorded.
struct SettingsList {
    std::mutex lock;
    std::vector<SessionSetting> entries;
};

// Held by the page-wide operations and the preparing of children (SettingsApplicationLock).
struct SettingsApplication {
    std::mutex lock;
};

bool SameEntry(const SessionSetting& a, const SessionSetting& b)
{
    if (a.kind != b.kind)
        return false;
    // The kind alone decides here, so recording CPU rate 4 after rate 2 overwrites the one entry.
    if (IsSingleValueKind(a.kind))
        return true;
    switch (a.kind) {
    case kNewDocumentScript:
        // One copy of a script per session.
        return a.sequence != 0 && a.sequence == b.sequence && a.sessionId == b.sessionId;
    case kInterceptionPattern:
        return a.texts[0] == b.texts[0] && a.texts[1] == b.texts[1] && a.flag == b.flag;
    case kBreakpointByUrl:
        return !a.breakpointId.empty() && a.breakpointId == b.breakpointId;
    default:
        return false;
    }
}

template <typename Use>
void WithSettings(ConnectionKey connectionKey, Use use)
{
    // The shared pointer keeps the connection, and with it the list and its mutex, alive while
    // `use` runs.
    if (std::shared_ptr<Connection> connection = ConnectionOf(connectionKey)) {
        SettingsList& list = connection->State<SettingsList>();
        std::lock_guard guard(list.lock);
        use(list);
    }
}

}  // namespace

bool IsSingleValueKind(int kind)
{
    // The range covers kinds 3 to 10, so it depends on the numbering in SettingKind; a new list
    // kind must not be numbered inside it.
    return (kind >= kCpuThrottling && kind <= kMobile) || kind == kFileChooserInterception;
}

void RecordSessionSetting(SessionSetting setting)
{
    WithSettings(setting.connectionKey, [&](SettingsList& list) {
        // The number is given before the search, so a script without one matches no recorded entry
        // and is appended.
        if (setting.kind == kNewDocumentScript && setting.sequence == 0)
            setting.sequence = NextScriptSequence();
        auto found = std::find_if(list.entries.begin(), list.entries.end(),
                                  [&](const SessionSetting& entry) { return SameEntry(entry, setting); });
        if (found != list.entries.end())
            *found = std::move(setting);
        else
            list.entries.push_back(std::move(setting));
    });
}

std::int64_t NextScriptSequence()
{
    static std::atomic<std::int64_t> last{0};
    // The increment comes before the return, so the first number is 1 and 0 stays free to mean
    // "not numbered yet".
    return ++last;
}

void ForgetSessionSettings(ConnectionKey connectionKey, int kind)
{
    ForgetSessionSettings(connectionKey, kind, [](const SessionSetting&) { return true; });
}

void ForgetSessionSettings(ConnectionKey connectionKey, int kind, const std::function<bool(const SessionSetting&)>& matches)
{
    WithSettings(connectionKey, [&](SettingsList& list) {
        // `matches` runs with the list's mutex held, so it must not call back into the functions
        // that read or change this connection's settings.
        std::erase_if(list.entries, [&](const SessionSetting& s) { return s.kind == kind && matches(s); });
    });
}

std::vector<SessionSetting> SessionSettingsOf(ConnectionKey connectionKey)
{
    std::vector<SessionSetting> entries;
    WithSettings(connectionKey, [&](SettingsList& list) { entries = list.entries; });
    return entries;
}

void ForgetTargetScripts(ConnectionKey connectionKey, std::string_view targetId)
{
    // The page's own scripts carry no target id and are never forgotten this way.
    if (targetId.empty())
        return;
    ForgetSessionSettings(connectionKey, kNewDocumentScript,
                          [&](const SessionSetting& s) { return s.targetId == targetId; });
}

// connection_ is declared before lock_ and so destroyed after it: the mutex is unlocked before the
// connection that contains it can go away.
SettingsApplicationLock::SettingsApplicationLock(ConnectionKey connectionKey) : connection_(ConnectionOf(connectionKey))
{
    if (connection_)
        lock_ = std::unique_lock(connection_->State<SettingsApplication>().lock);
}

}  // namespace korvex::devtools
