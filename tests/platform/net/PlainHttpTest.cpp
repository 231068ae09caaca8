/*
 * Checks the blocking plain HTTP calls against a small httplib server on a loopback port: real
 * answers give their status and body, and every failure gives status 0. Each test makes its own
 * EndpointServer, whose loop runs on a separate thread, so the call under test can block the
 * test's thread without stalling the server. The /hang handler, WaitUntilHanging and the
 * destructor share a counter and a flag under one mutex; the handler counts itself in and waits,
 * and the destructor sets it free.
 */
#include "platform/net/PlainHttp.h"

#include "platform/core/Worker.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace korvex::platform {
namespace {

// A local HTTP server with DevTools-like endpoints and one that answers only when released.
class EndpointServer {
public:
    // All routes are set before the thread starts, so the loop never sees a half-filled table.
    EndpointServer() {
        server_.Get("/json/version", [](const httplib::Request& request, httplib::Response& response) {
            // Sends the request's Host header back in the body, which lets a test see what the
            // client sent.
            response.set_content("{\"Browser\":\"Chrome/1\",\"host\":\"" + request.get_header_value("Host") + "\"}",
                                 "application/json");
        });
        server_.Put("/json/new", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"url\":\"about:blank\"}", "application/json");
        });
        server_.Get("/json/new", [](const httplib::Request&, httplib::Response& response) {
            response.status = 405;
            response.set_content("Using unsafe HTTP verb GET to invoke /json/new. This action supports only PUT verb.",
                                 "application/json");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& response) {
            // Three megabytes do not fit into one socket read, so the client has to put the body
            // together from many.
            response.set_content(std::string(3u * 1024u * 1024u, 'b'), "text/plain");
        });
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock guard(lock_);
            ++hanging_;
            changed_.notify_all();
            // Gives up the lock while it waits, so WaitUntilHanging and the destructor can take
            // it. The 60 seconds bound the wait if nobody releases it.
            changed_.wait_for(guard, std::chrono::seconds(60), [this] { return released_; });
            response.set_content("late", "text/plain");
        });
        // The system picks a free port, known before the thread starts.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound already: connections wait in the backlog until the loop runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs would be lost and leave the thread listening for ever.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Release comes before stop and join: the loop waits for its running handlers as it ends, so a
    // request still held in /hang would keep join waiting for up to 60 seconds.
    ~EndpointServer() {
        {
            const std::lock_guard guard(lock_);
            // Set under the lock, so a handler that has just found it false cannot miss the
            // notification.
            released_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::uint16_t Port() const { return static_cast<std::uint16_t>(port_); }

    // Counts every request that has entered /hang so far, since hanging_ never goes down. False
    // after 30 seconds.
    bool WaitUntilHanging(int count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(30), [&] { return hanging_ >= count; });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    int hanging_ = 0;
    bool released_ = false;
};

struct RequestCase {
    const char* name;
    const char* method;
    const char* path;
    int status;
    // Only the start of the body is compared, so an empty string matches any body, as in the 404
    // case.
    const char* bodyStart;
};

class PlainHttpRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(PlainHttpRequests, GivesStatusAndBody) {
    EndpointServer server;
    const RequestCase& c = GetParam();
    const PlainHttpResult result = PlainHttpRequest(c.method, "127.0.0.1", server.Port(), c.path);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body.rfind(c.bodyStart, 0), 0u) << result.body;
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, PlainHttpRequests,
    ::testing::Values(RequestCase{"Version", "GET", "/json/version", 200, "{\"Browser\":\"Chrome/1\""},
                      RequestCase{"NewWithPut", "PUT", "/json/new", 200, "{\"url\":\"about:blank\"}"},
                      RequestCase{"NewWithGet", "GET", "/json/new", 405, "Using unsafe HTTP verb GET"},
                      RequestCase{"Missing", "GET", "/json/bogus", 404, ""},
                      RequestCase{"Big", "GET", "/big", 200, "bbbb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlainHttp, SendsHostWithPort) {
    EndpointServer server;
    const PlainHttpResult result = PlainHttpGet("127.0.0.1", server.Port(), "/json/version");
    EXPECT_NE(result.body.find("\"host\":\"127.0.0.1:" + std::to_string(server.Port()) + "\""), std::string::npos)
        << result.body;
}

// The server is running, so each 0 from its port comes from the bad argument: a path without a
// slash, an empty host or a time-out of 0.
TEST(PlainHttp, FailuresGiveNoAnswer) {
    EndpointServer server;
    EXPECT_EQ(PlainHttpGet("127.0.0.1", server.Port(), "no-slash").status, 0);
    EXPECT_EQ(PlainHttpGet("", server.Port(), "/json/version").status, 0);
    EXPECT_EQ(PlainHttpGet("127.0.0.1", 0, "/json/version").status, 0);
    EXPECT_EQ(PlainHttpGet("127.0.0.1", server.Port(), "/json/version", 0).status, 0);
    // Nothing listens on port 1.
    const PlainHttpResult refused = PlainHttpGet("127.0.0.1", 1, "/json/version");
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.body.empty());
}

TEST(PlainHttp, GivesUpAfterItsTimeOut) {
    EndpointServer server;
    // Far shorter than the 60 seconds the handler holds its answer, so only the time-out can end
    // this call.
    const PlainHttpResult result = PlainHttpGet("127.0.0.1", server.Port(), "/hang", 200);
    EXPECT_EQ(result.status, 0);
}

TEST(PlainHttp, EndsAtOnceWhenTheWorkerIsAskedToStop) {
    EndpointServer server;
    std::stop_source stop;
    // Starts at -1, so a final 0 proves that the call came back and stored its result.
    PlainHttpResult result{-1, "unset"};
    std::thread worker([&] {
        // The request takes no token; it finds the one set for its thread, so this object has to
        // live as long as the call.
        const ScopedStopToken asWorker(stop.get_token());
        // Longer than the handler's 60 seconds: if the stop went unnoticed, "late" would arrive
        // with status 200 and fail the test.
        result = PlainHttpGet("127.0.0.1", server.Port(), "/hang", 600000);
    });
    // The stop must hit a request in flight, not one that has yet to start.
    ASSERT_TRUE(server.WaitUntilHanging(1));
    stop.request_stop();
    // The join also makes the worker's write to result visible to this thread.
    worker.join();
    EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace korvex::platform
