/*
 * Runs client WebSocket connections on a fixed set of I/O threads and passes their events to the
 * caller's handlers. Connect gives each connection to the next worker in turn and files it in a
 * map by id; the public calls look the id up under the lock and then act on a shared pointer
 * outside it. Events come back through the ConnectionEvents overrides, which stop calling handlers
 * once shutdown has begun. An id stays known until its close handler has ended.
 */
#include "platform/net/HttpAgent.h"

#include "platform/net/SwallowedExceptions.h"
#include "platform/net/WebSocketConnection.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace korvex::platform {
namespace asio = boost::asio;

namespace {

// Ids are unique for the life of the process, across agents.
std::atomic<ConnectionId> lastConnectionId{0};

// A handler that was not set counts as consent to go on.
HandlerResult Ask(const std::function<HandlerResult(HttpAgent&, ConnectionId)>& handler, HttpAgent& agent,
                  ConnectionId id) {
    return handler ? handler(agent, id) : HandlerResult::GoOn;
}

}  // namespace

class HttpAgent::Impl final : public ConnectionEvents {
public:
    Impl(HttpAgent& owner, HttpAgentHandlers handlers, int workerThreads)
        : owner_(owner), handlers_(std::move(handlers)) {
        // A count of zero or less still gives one thread, so the modulo in Connect has a divisor.
        const std::size_t count = static_cast<std::size_t>(std::max(1, workerThreads));
        workers_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
        // Threads start only after the list is complete. Each keeps the address of its own
        // context, which stays put because the workers are held by pointer.
        for (auto& worker : workers_) worker->thread = std::thread([this, context = &worker->io] { RunIo(*context); });
    }

    // Joins every worker thread, so it must not be called on one of them.
    void Shutdown() {
        // Raised before the contexts stop, so an event that arrives in between is answered with
        // Close and reaches no handler.
        stopping_ = true;
        for (auto& worker : workers_) {
            worker->work.reset();
            worker->io.stop();
        }
        for (auto& worker : workers_) worker->thread.join();
        // Connections still open end with their sockets; no handler runs any more.
        const std::lock_guard guard(lock_);
        // Members are destroyed in reverse order, workers_ before connections_, so the connections
        // are let go here while the contexts they were built on still exist.
        connections_.clear();
    }

    ConnectionId Connect(std::string_view host, std::uint16_t port, std::int64_t userWord) {
        if (stopping_ || host.empty() || port == 0) return 0;
        // The first id is 1, which leaves 0 free to mean failure.
        const ConnectionId id = ++lastConnectionId;
        // With three workers, successive connections go to 0, 1, 2 and 0 again. A connection stays
        // with its worker's context for life.
        Worker& worker = *workers_[nextWorker_++ % workers_.size()];
        auto connection = std::make_shared<WebSocketConnection>(id, worker.io, *this, std::string(host), port, userWord);
        {
            const std::lock_guard guard(lock_);
            // Filed before Start, so that a handler called as soon as the connection starts
            // already finds the id.
            connections_.emplace(id, connection);
        }
        connection->Start();
        return id;
    }

    // The shared pointer keeps the connection alive for the caller even when its entry is erased
    // meanwhile.
    std::shared_ptr<WebSocketConnection> Find(ConnectionId id) const {
        const std::lock_guard guard(lock_);
        const auto it = connections_.find(id);
        return it == connections_.end() ? nullptr : it->second;
    }

    HandlerResult HandShake(ConnectionId id) override {
        return stopping_ ? HandlerResult::Close : Ask(handlers_.onHandShake, owner_, id);
    }

    HandlerResult Upgraded(ConnectionId id) override {
        return stopping_ ? HandlerResult::Close : Ask(handlers_.onUpgrade, owner_, id);
    }

    HandlerResult MessageBody(ConnectionId id, std::string_view data) override {
        if (stopping_) return HandlerResult::Close;
        return handlers_.onWebSocketMessageBody ? handlers_.onWebSocketMessageBody(owner_, id, data) : HandlerResult::GoOn;
    }

    HandlerResult MessageComplete(ConnectionId id) override {
        return stopping_ ? HandlerResult::Close : Ask(handlers_.onWebSocketMessageComplete, owner_, id);
    }

    void Closed(ConnectionId id, CloseReason reason) override {
        // The id is forgotten after the handler, also when it throws.
        const Forget forget{*this, id};
        // The lock is not held here, so the handler can still ask the agent about this id without
        // a deadlock.
        if (!stopping_ && handlers_.onClose) handlers_.onClose(owner_, id, reason);
    }

    std::uint64_t SwallowedHandlerExceptions() const { return swallowed_.Count(); }

private:
    // Each worker thread runs a context of its own and serves the connections handed to it. A
    // context with one thread hands a completion straight to its handler; a context shared by many
    // threads wakes a second one to go back to waiting for the sockets, which on a busy machine
    // costs more than the whole reply takes to read.
    struct Worker {
        asio::io_context io{1};
        // Keeps run() from returning while the context has nothing to do; Shutdown resets it.
        asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
        std::thread thread;
    };

    struct Forget {
        Impl& impl;
        ConnectionId id;
        // Takes the lock only now, at the end of Closed, after the handler has returned or thrown.
        ~Forget() {
            const std::lock_guard guard(impl.lock_);
            impl.connections_.erase(id);
        }
    };

    void RunIo(asio::io_context& io) {
        // A handler that throws must not take the thread, and with it the program, down.
        for (;;) {
            try {
                io.run();
                // A normal return means the context was stopped or ran out of work. After an
                // exception run() can simply be called again and carries on with the remaining
                // completions.
                return;
            } catch (...) {
                swallowed_.Record();
            }
        }
    }

    HttpAgent& owner_;
    // Unchanged after construction, so the worker threads read it without the lock.
    const HttpAgentHandlers handlers_;
    std::atomic<bool> stopping_{false};
    SwallowedExceptions swallowed_{"HttpAgent worker"};
    mutable std::mutex lock_;
    std::unordered_map<ConnectionId, std::shared_ptr<WebSocketConnection>> connections_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<std::size_t> nextWorker_{0};
};

HttpAgent::HttpAgent(HttpAgentHandlers handlers, int workerThreads)
    : impl_(std::make_unique<Impl>(*this, std::move(handlers), workerThreads)) {}

// Blocks until the worker threads have ended, so the agent must not be destroyed from inside one
// of its handlers.
HttpAgent::~HttpAgent() { impl_->Shutdown(); }

ConnectionId HttpAgent::Connect(std::string_view host, std::uint16_t port, std::int64_t userWord) {
    return impl_->Connect(host, port, userWord);
}

bool HttpAgent::SetConnectionExtra(ConnectionId id, std::int64_t userWord) {
    const auto connection = impl_->Find(id);
    if (!connection) return false;
    connection->SetUserWord(userWord);
    return true;
}

// An unknown id gives 0 too, which cannot be told from a stored 0.
std::int64_t HttpAgent::GetConnectionExtra(ConnectionId id) const {
    const auto connection = impl_->Find(id);
    return connection ? connection->UserWord() : 0;
}

bool HttpAgent::SendUpgradeRequest(ConnectionId id, std::string_view path) {
    const auto connection = impl_->Find(id);
    return connection && connection->RequestUpgrade(std::string(path));
}

// Refuses a text over the limit before looking the id up, and one for a connection that is unknown
// or not yet upgraded.
bool HttpAgent::SendWebSocketMessage(ConnectionId id, std::string text) {
    if (text.size() > kMaxMessageBytes) return false;
    const auto connection = impl_->Find(id);
    return connection && connection->IsUpgraded() && connection->Send(std::move(text));
}

WebSocketMessageState HttpAgent::GetWebSocketMessageState(ConnectionId id) const {
    const auto connection = impl_->Find(id);
    return connection ? connection->MessageState() : WebSocketMessageState{};
}

bool HttpAgent::IsConnected(ConnectionId id) const {
    const auto connection = impl_->Find(id);
    return connection && connection->IsConnected();
}

bool HttpAgent::IsUpgraded(ConnectionId id) const {
    const auto connection = impl_->Find(id);
    return connection && connection->IsUpgraded();
}

bool HttpAgent::Disconnect(ConnectionId id, bool force) {
    const auto connection = impl_->Find(id);
    // An ended connection may still be in the map while its close handler runs; it is refused like
    // an unknown id.
    if (!connection || connection->HasEnded()) return false;
    connection->Close(force);
    return true;
}

// The report can be had only while the id is known, so the close handler is the last place to ask
// for it.
std::optional<CloseReport> HttpAgent::GetCloseReport(ConnectionId id) const {
    const auto connection = impl_->Find(id);
    return connection ? connection->Report() : std::nullopt;
}

std::uint64_t HttpAgent::SwallowedHandlerExceptions() const { return impl_->SwallowedHandlerExceptions(); }

}  // namespace korvex::platform
