/*
 * Typed access to what is registered per connection: handlers, handler sets and the held-request
 * limit. Each setter and its finder meet through the entry type they name, which together with the
 * connection key selects the stored entry. The interception dispatcher is different: there is one
 * for the whole process, kept here under a lock of its own.
 */
#include "devtools/cdp/EventHandlers.h"

#include "devtools/cdp/HandlerSlot.h"

#include <mutex>

namespace korvex::devtools {

namespace {

// Heap-held and never freed: pool threads may still dispatch while the process exits.
struct Interception {
    // Guards the dispatcher only; the per-connection entries don't go through it.
    std::mutex lock;
    InterceptionDispatcher dispatcher;
};

Interception& interception()
{
    // Built on first use. Initialisation of a local static is thread-safe, so threads racing to be
    // first get the same object.
    static Interception* instance = new Interception;
    return *instance;
}

// The handler's function type picks the entry, so each kind needs a signature of its own: two
// aliases for the same std::function type would share one entry and replace each other.
template <typename Handler>
void SetEntry(ConnectionKey connectionKey, Handler handler, std::string tag)
{
    using Entry = EventHandlerEntry<Handler>;
    // An empty function becomes nullopt, which stands for removal. The test is evaluated before
    // the handler is moved from.
    SetHandlerEntry<Entry>(connectionKey, handler ? std::optional<Entry>(Entry{std::move(handler), std::move(tag)})
                                                  : std::nullopt);
}

// A type of its own gives the limit an entry separate from the handlers.
struct HeldRequestLimitEntry {
    std::chrono::milliseconds limit;
};

}  // namespace

void SetHeldRequestLimit(ConnectionKey connectionKey, std::chrono::milliseconds limit)
{
    SetHandlerEntry<HeldRequestLimitEntry>(connectionKey, HeldRequestLimitEntry{limit});
}

std::chrono::milliseconds HeldRequestLimit(ConnectionKey connectionKey)
{
    const std::optional<HeldRequestLimitEntry> entry = FindHandlerEntry<HeldRequestLimitEntry>(connectionKey);
    // Only a missing entry gives the default of 30000 ms; a limit set to 0 ms is returned as 0.
    return entry ? entry->limit : kDefaultHeldRequestLimit;
}

void SetInterceptionDispatcher(InterceptionDispatcher dispatcher)
{
    // Replaces the dispatcher for later callers; copies handed out earlier keep working. An empty
    // function brings back the state without a dispatcher.
    std::lock_guard lock(interception().lock);
    interception().dispatcher = std::move(dispatcher);
}

InterceptionDispatcher CurrentInterceptionDispatcher()
{
    std::lock_guard lock(interception().lock);
    // Returned as a copy, so the caller runs it after the lock is released and a dispatcher can
    // call SetInterceptionDispatcher without deadlocking.
    return interception().dispatcher;
}

void SetConsoleHandler(ConnectionKey connectionKey, ConsoleHandler handler, std::string tag)
{
    // SetEntry deduces the kind from the handler's type, here and in the setters below, so
    // changing an alias in the header also changes which entry is used.
    SetEntry(connectionKey, std::move(handler), std::move(tag));
}

void SetDialogOpeningHandler(ConnectionKey connectionKey, DialogOpeningHandler handler, std::string tag)
{
    SetEntry(connectionKey, std::move(handler), std::move(tag));
}

void SetDialogClosedHandler(ConnectionKey connectionKey, DialogClosedHandler handler, std::string tag)
{
    SetEntry(connectionKey, std::move(handler), std::move(tag));
}

void SetDownloadHandler(ConnectionKey connectionKey, DownloadHandler handler, std::string tag)
{
    SetEntry(connectionKey, std::move(handler), std::move(tag));
}

void SetFrameStoppedHandler(ConnectionKey connectionKey, FrameStoppedHandler handler, std::string tag)
{
    SetEntry(connectionKey, std::move(handler), std::move(tag));
}

void SetFileChooserHandler(ConnectionKey connectionKey, FileChooserHandler handler, std::string tag)
{
    SetEntry(connectionKey, std::move(handler), std::move(tag));
}

void SetDebuggerPausedHandler(ConnectionKey connectionKey, DebuggerPausedHandler handler, std::string tag)
{
    SetEntry(connectionKey, std::move(handler), std::move(tag));
}

void SetWebSocketEventHandlers(ConnectionKey connectionKey, WebSocketEventHandlers handlers)
{
    // Stored whole, without SetEntry's test for an empty function. Registering again replaces the
    // full set: a function left empty in the new one does not keep its earlier value.
    SetHandlerEntry<WebSocketEventHandlers>(connectionKey, std::move(handlers));
}

void SetNetworkEventHandlers(ConnectionKey connectionKey, NetworkEventHandlers handlers)
{
    // Has its own entry type, so it can be replaced without touching the WebSocket set.
    SetHandlerEntry<NetworkEventHandlers>(connectionKey, std::move(handlers));
}

std::optional<EventHandlerEntry<ConsoleHandler>> FindConsoleHandler(ConnectionKey connectionKey)
{
    // The type named here must match the one SetEntry builds, or the lookup would miss what the
    // setter stored.
    return FindHandlerEntry<EventHandlerEntry<ConsoleHandler>>(connectionKey);
}

std::optional<EventHandlerEntry<DialogOpeningHandler>> FindDialogOpeningHandler(ConnectionKey connectionKey)
{
    return FindHandlerEntry<EventHandlerEntry<DialogOpeningHandler>>(connectionKey);
}

std::optional<EventHandlerEntry<DialogClosedHandler>> FindDialogClosedHandler(ConnectionKey connectionKey)
{
    return FindHandlerEntry<EventHandlerEntry<DialogClosedHandler>>(connectionKey);
}

std::optional<EventHandlerEntry<DownloadHandler>> FindDownloadHandler(ConnectionKey connectionKey)
{
    return FindHandlerEntry<EventHandlerEntry<DownloadHandler>>(connectionKey);
}

std::optional<EventHandlerEntry<FrameStoppedHandler>> FindFrameStoppedHandler(ConnectionKey connectionKey)
{
    return FindHandlerEntry<EventHandlerEntry<FrameStoppedHandler>>(connectionKey);
}

std::optional<EventHandlerEntry<FileChooserHandler>> FindFileChooserHandler(ConnectionKey connectionKey)
{
    return FindHandlerEntry<EventHandlerEntry<FileChooserHandler>>(connectionKey);
}

std::optional<EventHandlerEntry<DebuggerPausedHandler>> FindDebuggerPausedHandler(ConnectionKey connectionKey)
{
    return FindHandlerEntry<EventHandlerEntry<DebuggerPausedHandler>>(connectionKey);
}

std::optional<WebSocketEventHandlers> FindWebSocketEventHandlers(ConnectionKey connectionKey)
{
    // A set that is present may still hold empty functions, and calling an empty std::function
    // throws, so test the one needed first.
    return FindHandlerEntry<WebSocketEventHandlers>(connectionKey);
}

std::optional<NetworkEventHandlers> FindNetworkEventHandlers(ConnectionKey connectionKey)
{
    // As with the WebSocket set, each function needs its own test before the call.
    return FindHandlerEntry<NetworkEventHandlers>(connectionKey);
}

}  // namespace korvex::devtools
