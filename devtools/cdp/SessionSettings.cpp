#include "devtools/cdp/SessionSettings.h"

#include "devtools/cdp/KeyedEntries.h"

#include <mutex>

namespace korvex::devtools {

namespace {

// Heap-held and never freed: pool threads may still replay while the process exits.
struct Settings {
    std::mutex lock;
    std::vector<SessionSetting> entries;
};

Settings& settings()
{
    static Settings* instance = new Settings;
    return *instance;
}

}  // namespace

void RecordSessionSetting(SessionSetting setting)
{
    Settings& all = settings();
    std::lock_guard lock(all.lock);
    all.entries.push_back(std::move(setting));
}

std::vector<SessionSetting> SessionSettingsOf(ConnectionKey connectionKey)
{
    Settings& all = settings();
    return EntriesOf(all.lock, all.entries, connectionKey);
}

void ForgetTargetScripts(ConnectionKey connectionKey, std::string_view targetId)
{
    // The page's own scripts carry no target id and are never forgotten this way.
    if (targetId.empty())
        return;
    Settings& all = settings();
    std::lock_guard lock(all.lock);
    std::erase_if(all.entries, [&](const SessionSetting& s) {
        return s.kind == kNewDocumentScript && s.connectionKey == connectionKey && s.targetId == targetId;
    });
}

void ForgetConnectionSettings(ConnectionKey connectionKey)
{
    Settings& all = settings();
    std::lock_guard lock(all.lock);
    EraseEntriesOf(all.entries, connectionKey);
}

}  // namespace korvex::devtools
