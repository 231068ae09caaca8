#include "devtools/cdp/Connection.h"

#include "devtools/cdp/AutomationState.h"

namespace korvex::devtools {

Connection::Connection(AutomationState& automation, ConnectionId id, std::string path, std::string webSocketUrl)
    : automation_(automation),
      id_(id),
      path_(std::move(path)),
      webSocketUrl_(std::move(webSocketUrl)),
      events_(std::make_shared<EventQueue>(*automation.pool))
{
}

namespace {

// A task that runs `handle` only while the connection lives and is not released; it does not keep
// a released connection alive.
std::function<void()> WhileOpen(std::weak_ptr<Connection> weak, std::function<void(Connection&)> handle)
{
    return [weak = std::move(weak), handle = std::move(handle)] {
        std::shared_ptr<Connection> self = weak.lock();
        if (self && !self->IsReleased())
            handle(*self);
    };
}

}  // namespace

void Connection::QueueEvent(std::function<void(Connection&)> handle)
{
    // Under the lock that Release takes, so that nothing is posted once Release has returned.
    std::lock_guard guard(releaseLock_);
    if (!released_.load())
        events_->Post(WhileOpen(weak_from_this(), std::move(handle)));
}

void Connection::PostEvent(std::function<void(Connection&)> handle)
{
    std::lock_guard guard(releaseLock_);
    if (!released_.load())
        automation_.heldRequestPool->Submit(WhileOpen(weak_from_this(), std::move(handle)));
}

void Connection::Release(CdpError cause)
{
    {
        std::lock_guard guard(releaseLock_);
        if (released_.load())
            return;
        releaseCause_ = std::move(cause);
        released_.store(true);
    }
    waitEvents_.CloseAll();
    for (auto& [id, event] : calls_.Waiting())
        event->Signal(id);
}

CdpError Connection::ReleaseCause() const
{
    std::lock_guard guard(releaseLock_);
    return releaseCause_;
}

}  // namespace korvex::devtools
