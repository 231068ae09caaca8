#include "devtools/cdp/EventHandlers.h"

#include "devtools/cdp/KeyedEntries.h"

#include <algorithm>
#include <mutex>

namespace korvex::devtools {

namespace {

template <typename Entry>
struct PerConnection {
    std::vector<std::pair<ConnectionKey, Entry>> entries;

    void Set(ConnectionKey connectionKey, Entry entry, bool keep)
    {
        auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == connectionKey; });
        if (!keep) {
            if (found != entries.end())
                entries.erase(found);
        } else if (found != entries.end()) {
            found->second = std::move(entry);
        } else {
            entries.emplace_back(connectionKey, std::move(entry));
        }
    }

    std::optional<Entry> Find(ConnectionKey connectionKey) const
    {
        for (const auto& [key, entry] : entries)
            if (key == connectionKey)
                return entry;
        return std::nullopt;
    }

    void Forget(ConnectionKey connectionKey)
    {
        std::erase_if(entries, [&](const auto& e) { return e.first == connectionKey; });
    }
};

// Heap-held and never freed: pool and agent threads may still dispatch while the process exits.
struct Handlers {
    std::mutex handlersLock;  // HandlersLock
    PerConnection<EventHandlerEntry<ConsoleHandler>> console;
    PerConnection<EventHandlerEntry<DialogOpeningHandler>> dialogOpening;
    PerConnection<EventHandlerEntry<DialogClosedHandler>> dialogClosed;
    PerConnection<EventHandlerEntry<DownloadHandler>> download;
    PerConnection<EventHandlerEntry<FrameStoppedHandler>> frameStopped;
    PerConnection<EventHandlerEntry<FileChooserHandler>> fileChooser;
    std::vector<FrameStopTime> frameStopTimes;

    std::mutex debuggerLock;
    PerConnection<EventHandlerEntry<DebuggerPausedHandler>> debuggerPaused;
    std::mutex webSocketLock;
    PerConnection<WebSocketEventHandlers> webSocket;
    std::mutex networkLock;
    PerConnection<NetworkEventHandlers> network;
    std::mutex interceptionLock;
    InterceptionDispatcher interception;
};

Handlers& handlers()
{
    static Handlers* instance = new Handlers;
    return *instance;
}

template <typename Handler>
void SetUnder(std::mutex& lock, PerConnection<EventHandlerEntry<Handler>>& list, ConnectionKey connectionKey,
              Handler handler, std::string tag)
{
    const bool keep = static_cast<bool>(handler);
    std::lock_guard guard(lock);
    list.Set(connectionKey, EventHandlerEntry<Handler>{std::move(handler), std::move(tag)}, keep);
}

template <typename Entry>
std::optional<Entry> FindUnder(std::mutex& lock, const PerConnection<Entry>& list, ConnectionKey connectionKey)
{
    std::lock_guard guard(lock);
    return list.Find(connectionKey);
}

}  // namespace

void SetInterceptionDispatcher(InterceptionDispatcher dispatcher)
{
    Handlers& all = handlers();
    std::lock_guard lock(all.interceptionLock);
    all.interception = std::move(dispatcher);
}

InterceptionDispatcher CurrentInterceptionDispatcher()
{
    Handlers& all = handlers();
    std::lock_guard lock(all.interceptionLock);
    return all.interception;
}

void SetConsoleHandler(ConnectionKey connectionKey, ConsoleHandler handler, std::string tag)
{
    SetUnder(handlers().handlersLock, handlers().console, connectionKey, std::move(handler), std::move(tag));
}

void SetDialogOpeningHandler(ConnectionKey connectionKey, DialogOpeningHandler handler, std::string tag)
{
    SetUnder(handlers().handlersLock, handlers().dialogOpening, connectionKey, std::move(handler), std::move(tag));
}

void SetDialogClosedHandler(ConnectionKey connectionKey, DialogClosedHandler handler, std::string tag)
{
    SetUnder(handlers().handlersLock, handlers().dialogClosed, connectionKey, std::move(handler), std::move(tag));
}

void SetDownloadHandler(ConnectionKey connectionKey, DownloadHandler handler, std::string tag)
{
    SetUnder(handlers().handlersLock, handlers().download, connectionKey, std::move(handler), std::move(tag));
}

void SetFrameStoppedHandler(ConnectionKey connectionKey, FrameStoppedHandler handler, std::string tag)
{
    SetUnder(handlers().handlersLock, handlers().frameStopped, connectionKey, std::move(handler), std::move(tag));
}

void SetFileChooserHandler(ConnectionKey connectionKey, FileChooserHandler handler, std::string tag)
{
    SetUnder(handlers().handlersLock, handlers().fileChooser, connectionKey, std::move(handler), std::move(tag));
}

void SetDebuggerPausedHandler(ConnectionKey connectionKey, DebuggerPausedHandler handler, std::string tag)
{
    SetUnder(handlers().debuggerLock, handlers().debuggerPaused, connectionKey, std::move(handler), std::move(tag));
}

void SetWebSocketEventHandlers(ConnectionKey connectionKey, WebSocketEventHandlers entry)
{
    Handlers& all = handlers();
    std::lock_guard lock(all.webSocketLock);
    all.webSocket.Set(connectionKey, std::move(entry), true);
}

void SetNetworkEventHandlers(ConnectionKey connectionKey, NetworkEventHandlers entry)
{
    Handlers& all = handlers();
    std::lock_guard lock(all.networkLock);
    all.network.Set(connectionKey, std::move(entry), true);
}

std::optional<EventHandlerEntry<ConsoleHandler>> FindConsoleHandler(ConnectionKey connectionKey)
{
    return FindUnder(handlers().handlersLock, handlers().console, connectionKey);
}

std::optional<EventHandlerEntry<DialogOpeningHandler>> FindDialogOpeningHandler(ConnectionKey connectionKey)
{
    return FindUnder(handlers().handlersLock, handlers().dialogOpening, connectionKey);
}

std::optional<EventHandlerEntry<DialogClosedHandler>> FindDialogClosedHandler(ConnectionKey connectionKey)
{
    return FindUnder(handlers().handlersLock, handlers().dialogClosed, connectionKey);
}

std::optional<EventHandlerEntry<DownloadHandler>> FindDownloadHandler(ConnectionKey connectionKey)
{
    return FindUnder(handlers().handlersLock, handlers().download, connectionKey);
}

std::optional<EventHandlerEntry<FrameStoppedHandler>> FindFrameStoppedHandler(ConnectionKey connectionKey)
{
    return FindUnder(handlers().handlersLock, handlers().frameStopped, connectionKey);
}

std::optional<EventHandlerEntry<FileChooserHandler>> FindFileChooserHandler(ConnectionKey connectionKey)
{
    return FindUnder(handlers().handlersLock, handlers().fileChooser, connectionKey);
}

std::optional<EventHandlerEntry<DebuggerPausedHandler>> FindDebuggerPausedHandler(ConnectionKey connectionKey)
{
    return FindUnder(handlers().debuggerLock, handlers().debuggerPaused, connectionKey);
}

std::optional<WebSocketEventHandlers> FindWebSocketEventHandlers(ConnectionKey connectionKey)
{
    return FindUnder(handlers().webSocketLock, handlers().webSocket, connectionKey);
}

std::optional<NetworkEventHandlers> FindNetworkEventHandlers(ConnectionKey connectionKey)
{
    return FindUnder(handlers().networkLock, handlers().network, connectionKey);
}

void RecordFrameStop(ConnectionKey connectionKey, const std::string& frameKey, std::int64_t now)
{
    Handlers& all = handlers();
    std::lock_guard lock(all.handlersLock);
    auto& times = all.frameStopTimes;
    bool found = false;
    for (std::size_t i = times.size(); i-- > 0;) {
        if (!found && times[i].connectionKey == connectionKey && times[i].frameKey == frameKey) {
            times[i].time = now;
            found = true;
        } else if (now - times[i].time > kFrameStopTimeLifeMs) {
            times.erase(times.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (!found)
        times.push_back(FrameStopTime{frameKey, now, connectionKey});
}

std::vector<FrameStopTime> FrameStopTimesOf(ConnectionKey connectionKey)
{
    Handlers& all = handlers();
    return EntriesOf(all.handlersLock, all.frameStopTimes, connectionKey);
}

void ForgetConnectionHandlers(ConnectionKey connectionKey)
{
    Handlers& all = handlers();
    {
        std::lock_guard lock(all.handlersLock);
        all.console.Forget(connectionKey);
        all.dialogOpening.Forget(connectionKey);
        all.dialogClosed.Forget(connectionKey);
        all.download.Forget(connectionKey);
        all.frameStopped.Forget(connectionKey);
        all.fileChooser.Forget(connectionKey);
        EraseEntriesOf(all.frameStopTimes, connectionKey);
    }
    {
        std::lock_guard lock(all.debuggerLock);
        all.debuggerPaused.Forget(connectionKey);
    }
    {
        std::lock_guard lock(all.webSocketLock);
        all.webSocket.Forget(connectionKey);
    }
    {
        std::lock_guard lock(all.networkLock);
        all.network.Forget(connectionKey);
    }
}

}  // namespace korvex::devtools
