/*
 * Runs a WebSocket server on one background thread and lets a test thread steer and observe it.
 * Impl accepts connections and gives each a Session, which reads messages, has Record store them
 * and ask the responder, and puts the answers in its own queue for Write to send one at a time.
 * Calls from the test reach a session through Enqueue, which posts to the io thread, so streams
 * and queues need no lock. The records that tests look at are shared under one mutex, and the
 * waiting calls sleep on one condition variable that is notified whenever a record is added.
 */
#include "tests/devtools/support/FakeBrowser.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <rapidjson/document.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace korvex::devtools::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// The string member `name` of a JSON object message; empty when there is none.
std::string StringMember(const std::string& message, const char* name)
{
    rapidjson::Document document;
    document.Parse(message.c_str(), message.size());
    if (document.HasParseError() || !document.IsObject())
        return {};
    // FindMember is used because operator[] asserts when the member is absent. A member of another
    // type counts as none: {"method":5} gives an empty string.
    auto member = document.FindMember(name);
    return member != document.MemberEnd() && member->value.IsString() ? member->value.GetString() : std::string();
}

// Builds the default reply by hand. {"id":7,"sessionId":"S"} is answered with
// {"id":7,"result":{},"sessionId":"S"}; the session is repeated so that the client can route the
// reply to it.
std::vector<std::string> AnswerEmptyResult(int, const std::string& message)
{
    const std::int64_t id = FakeBrowser::IdOf(message);
    // Zero is IdOf's value for a missing or non-integer id, and without an id the client could not
    // match a reply to its command.
    if (id == 0)
        return {};
    std::string reply = "{\"id\":" + std::to_string(id) + ",\"result\":{}";
    const std::string session = FakeBrowser::SessionIdOf(message);
    if (!session.empty())
        reply += ",\"sessionId\":\"" + session + "\"";
    return {reply + "}"};
}

}  // namespace

struct FakeBrowser::Impl {
    // One step for Session::Write. Close and Drop travel in the same queue as frames, so they take
    // effect after the frames queued before them; data and fin matter to Frame alone.
    struct Outgoing {
        enum class Kind { Frame, Close, Drop } kind = Kind::Frame;
        std::string data;
        bool fin = true;
    };

    // The state of one connection, used on the io thread once started. Each asynchronous handler
    // holds a shared_ptr to the session, so stream and buffers outlive the operation that uses
    // them.
    struct Session : std::enable_shared_from_this<Session> {
        Session(Impl& owner, int number, tcp::socket socket) : owner(owner), number(number), ws(std::move(socket)) {}

        Impl& owner;
        int number;
        websocket::stream<tcp::socket> ws;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        // A member rather than a local because async_write refers to it until its handler runs.
        http::response<http::string_body> refusal;
        std::deque<Outgoing> queue;
        // True while a frame or a close is being written. Beast allows one such operation at a
        // time on a stream, so Write returns early meanwhile and the frame's handler calls it
        // again.
        bool writing = false;
        // Set when the handshake has succeeded. Items queued earlier wait, and the Write call at
        // the end of the handshake sends them.
        bool open = false;

        void Start()
        {
            // The request is read as plain HTTP, not by the WebSocket accept, so that it can be
            // refused or its target and headers recorded.
            http::async_read(ws.next_layer(), buffer, request,
                             [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
        }

        void OnRequest(beast::error_code error)
        {
            if (error)
                return owner.MarkClosed(number);
            if (owner.rejectUpgrades.load()) {
                refusal.result(http::status::forbidden);
                refusal.version(11);
                refusal.body() = "Forbidden";
                refusal.prepare_payload();
                // The socket is closed in the handler, after the response has gone out. A refused
                // connection keeps its number and is marked closed, but adds no Upgrade.
                http::async_write(ws.next_layer(), refusal, [self = shared_from_this()](beast::error_code, std::size_t) {
                    beast::error_code ignored;
                    self->ws.next_layer().close(ignored);
                    self->owner.MarkClosed(self->number);
                });
                return;
            }
            Upgrade upgrade;
            upgrade.target = std::string(request.target());
            for (const auto& field : request)
                upgrade.headers.emplace(std::string(field.name_string()), std::string(field.value()));
            // With automatic fragmentation Beast could split a payload into several frames;
            // without it each async_write_some sends exactly one, which SendFragmented relies on.
            ws.auto_fragment(false);
            // 64 MiB, above Beast's default limit of 16 MiB. A longer message makes the read fail,
            // which marks the connection as closed.
            ws.read_message_max(64 * 1024 * 1024);
            ws.async_accept(request, [self = shared_from_this(), upgrade](beast::error_code acceptError) mutable {
                if (acceptError)
                    return self->owner.MarkClosed(self->number);
                self->open = true;
                // Recorded after the handshake, so a test woken by WaitForConnections finds a
                // connection that can carry frames.
                self->owner.AddUpgrade(std::move(upgrade));
                self->Read();
                self->Write();
            });
        }

        void Read()
        {
            // Completes with a whole message, its fragments joined. A close by the client also
            // ends this read, with an error, and that is how WaitForClosed learns of it.
            ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (error)
                    return self->owner.MarkClosed(self->number);
                std::string text = beast::buffers_to_string(self->buffer.data());
                // The next read appends to the buffer, so without this each message would begin
                // with the previous ones.
                self->buffer.consume(self->buffer.size());
                for (auto& answer : self->owner.Record(self->number, text))
                    self->queue.push_back(Outgoing{Outgoing::Kind::Frame, std::move(answer), true});
                self->Write();
                self->Read();
            });
        }

        // Sends the front item of the queue if nothing is in flight. Call it after each push; it
        // does nothing while closed, busy or empty.
        void Write()
        {
            if (writing || !open || queue.empty())
                return;
            Outgoing next = std::move(queue.front());
            queue.pop_front();
            if (next.kind == Outgoing::Kind::Drop) {
                beast::error_code ignored;
                // Ends TCP with no close frame. The pending read then fails and marks the
                // connection as closed.
                ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
                ws.next_layer().close(ignored);
                return;
            }
            writing = true;
            if (next.kind == Outgoing::Kind::Close) {
                ws.async_close(websocket::close_code::normal,
                               [self = shared_from_this()](beast::error_code) { self->writing = false; });
                return;
            }
            // The buffer must stay valid until the write completes, so the handler shares
            // ownership of the text.
            auto data = std::make_shared<std::string>(std::move(next.data));
            ws.text(true);
            // With fin false the message stays open and the next frame continues it. After a write
            // error the queue is not pumped further.
            ws.async_write_some(next.fin, asio::buffer(*data),
                                [self = shared_from_this(), data](beast::error_code error, std::size_t) {
                                    self->writing = false;
                                    if (!error)
                                        self->Write();
                                });
        }
    };

    // Declared first and so destroyed last, after the acceptor and the sessions that use it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Responder responder = AnswerEmptyResult;
    std::atomic<bool> rejectUpgrades{false};
    // Connection n is at index n - 1. Closed sessions stay in place, which keeps the numbers
    // valid.
    std::vector<std::shared_ptr<Session>> sessions;
    std::map<int, std::vector<std::string>> received;
    std::vector<Upgrade> upgrades;
    std::set<int> closed;

    Impl()
    {
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.set_option(tcp::acceptor::reuse_address(true));
        acceptor.bind(endpoint);
        acceptor.listen();
        // The pending accept gives io.run() work; started without any, run() would return at once
        // and the thread would end.
        Accept();
        thread = std::thread([this] { io.run(); });
    }

    ~Impl()
    {
        // The thread must have ended before members go, because its handlers use the mutex, the
        // records and the sessions.
        io.stop();
        thread.join();
        sessions.clear();
    }

    void Accept()
    {
        acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (error)
                return;
            socket.set_option(tcp::no_delay(true));
            std::shared_ptr<Session> session;
            {
                std::lock_guard lock(mutex);
                session = std::make_shared<Session>(*this, static_cast<int>(sessions.size()) + 1, std::move(socket));
                sessions.push_back(session);
            }
            session->Start();
            Accept();
        });
    }

    void AddUpgrade(Upgrade upgrade)
    {
        std::lock_guard lock(mutex);
        upgrades.push_back(std::move(upgrade));
        changed.notify_all();
    }

    // Stores the message, then returns the responder's answers. The responder is copied under the
    // lock but called outside it, so it may itself call methods that lock, such as Received, and
    // SetResponder may replace it meanwhile. It runs on the io thread: while it blocks, no
    // connection makes progress. An empty responder gives no answers.
    std::vector<std::string> Record(int number, const std::string& text)
    {
        Responder answer;
        {
            std::lock_guard lock(mutex);
            received[number].push_back(text);
            answer = responder;
            changed.notify_all();
        }
        return answer ? answer(number, text) : std::vector<std::string>{};
    }

    void MarkClosed(int number)
    {
        std::lock_guard lock(mutex);
        closed.insert(number);
        changed.notify_all();
    }

    void Enqueue(int number, std::vector<Outgoing> items)
    {
        // Safe to call from a test thread: the work runs later on the io thread. An unknown
        // connection number is ignored there without an error.
        asio::post(io, [this, number, items = std::move(items)]() mutable {
            std::shared_ptr<Session> session;
            {
                std::lock_guard lock(mutex);
                if (number < 1 || number > static_cast<int>(sessions.size()))
                    return;
                session = sessions[static_cast<std::size_t>(number) - 1];
            }
            // All items are queued in one handler, so an answer from Read cannot get between the
            // fragments of a message.
            for (auto& item : items)
                session->queue.push_back(std::move(item));
            session->Write();
        });
    }
};

FakeBrowser::FakeBrowser() : impl_(std::make_unique<Impl>()) {}

// Defaulted here, where Impl is complete, as unique_ptr needs to delete it.
FakeBrowser::~FakeBrowser() = default;

std::uint16_t FakeBrowser::Port() const
{
    return impl_->acceptor.local_endpoint().port();
}

void FakeBrowser::RejectUpgrades()
{
    impl_->rejectUpgrades.store(true);
}

void FakeBrowser::SetResponder(Responder responder)
{
    std::lock_guard lock(impl_->mutex);
    impl_->responder = std::move(responder);
}

std::vector<FakeBrowser::Upgrade> FakeBrowser::Upgrades() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->upgrades;
}

std::vector<std::string> FakeBrowser::Received(int connection) const
{
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->received.find(connection);
    return found == impl_->received.end() ? std::vector<std::string>{} : found->second;
}

std::size_t FakeBrowser::ConnectionCount() const
{
    std::lock_guard lock(impl_->mutex);
    // Counts finished upgrades, so refused connections are left out.
    return impl_->upgrades.size();
}

// Calls ready with the mutex held, at once and again after each wake-up, and returns its last
// result. It must therefore not call FakeBrowser methods that lock, or it would deadlock.
bool FakeBrowser::WaitForReceived(int connection, const std::function<bool(const std::vector<std::string>&)>& ready,
                                  std::chrono::milliseconds limit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] {
        auto found = impl_->received.find(connection);
        return ready(found == impl_->received.end() ? std::vector<std::string>{} : found->second);
    });
}

bool FakeBrowser::WaitForConnections(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->upgrades.size() >= count; });
}

bool FakeBrowser::WaitForClosed(int connection, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return impl_->closed.count(connection) > 0; });
}

void FakeBrowser::SendText(int connection, std::string text)
{
    std::vector<Impl::Outgoing> items;
    items.push_back({Impl::Outgoing::Kind::Frame, std::move(text), true});
    impl_->Enqueue(connection, std::move(items));
}

void FakeBrowser::SendFragmented(int connection, std::vector<std::string> frames)
{
    std::vector<Impl::Outgoing> items;
    // Only the last frame ends the message: three frames get fin false, false, true. An empty list
    // sends nothing.
    for (std::size_t i = 0; i < frames.size(); ++i)
        items.push_back({Impl::Outgoing::Kind::Frame, std::move(frames[i]), i + 1 == frames.size()});
    impl_->Enqueue(connection, std::move(items));
}

void FakeBrowser::SendClose(int connection)
{
    impl_->Enqueue(connection, {Impl::Outgoing{Impl::Outgoing::Kind::Close, {}, true}});
}

void FakeBrowser::DropTcp(int connection)
{
    impl_->Enqueue(connection, {Impl::Outgoing{Impl::Outgoing::Kind::Drop, {}, true}});
}

std::int64_t FakeBrowser::IdOf(const std::string& message)
{
    rapidjson::Document document;
    document.Parse(message.c_str(), message.size());
    if (document.HasParseError() || !document.IsObject())
        return 0;
    auto id = document.FindMember("id");
    // A string id such as "7" or a fraction such as 1.5 also gives 0.
    return id != document.MemberEnd() && id->value.IsInt64() ? id->value.GetInt64() : 0;
}

std::string FakeBrowser::MethodOf(const std::string& message)
{
    return StringMember(message, "method");
}

std::string FakeBrowser::SessionIdOf(const std::string& message)
{
    return StringMember(message, "sessionId");
}

}  // namespace korvex::devtools::testing
