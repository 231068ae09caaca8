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

void Connection::QueueEvent(std::function<void(Connection&)> handle)
{
    // Under the lock that Release takes, so that nothing is posted once Release has returned.
    std::lock_guard guard(releaseLock_);
    if (released_.load())
        return;
    // The queue holds the connection weakly: a released connection is not kept alive by its backlog.
    events_->Post([weak = weak_from_this(), handle = std::move(handle)] {
        std::shared_ptr<Connection> self = weak.lock();
        if (self && !self->IsReleased())
            handle(*self);
    });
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
