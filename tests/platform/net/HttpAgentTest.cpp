/*
 * Drives HttpAgent over loopback against an in-process WebSocket server and checks what both ends
 * saw. In most tests a server script runs on its own session thread, an AgentRecorder supplies the
 * agent's handlers and logs their events by connection id, and the test thread sends, waits on the
 * recorder and then compares a copy of the log. The order matters: a connection must be upgraded
 * before it can send, and a log is read only after the matching wait has succeeded. The agent is
 * declared after the recorder and the server, so it is destroyed first, while its handlers still
 * have a recorder to write to.
 */
#include "platform/net/HttpAgent.h"
#include "tests/platform/net/AgentRecorder.h"
#include "tests/platform/net/TestWebSocketServer.h"

#include <boost/asio/read.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <future>
#include <map>
#include <set>
#include <stdexcept>

namespace korvex::platform {
namespace {

using test::AgentRecorder;
using test::ServerSession;
using test::TestWebSocketServer;

using test::kPath;
using test::OpenUpgraded;

// Ends when Read gives nullopt, on the client's close frame as on any other error. An empty
// message does not end it: the optional then holds an empty string and still counts as true.
void Echo(ServerSession& session) {
    while (auto message = session.Read()) session.Write(*message);
}

// Header names in lower case, with their values, of a raw request head.
std::map<std::string, std::string> Headers(const std::string& raw) {
    // Keyed in lower case because header names may be written in any case. A repeated name keeps
    // its last value.
    std::map<std::string, std::string> headers;
    // Steps over the request line and its CR LF, so the first pass starts at the first header.
    std::size_t lineStart = raw.find("\r\n") + 2;
    while (lineStart < raw.size()) {
        const std::size_t lineEnd = raw.find("\r\n", lineStart);
        // The blank line ends the head: after "Host: x\r\n" the next CR LF is found at lineStart
        // itself.
        if (lineEnd == std::string::npos || lineEnd == lineStart) break;
        const std::string line = raw.substr(lineStart, lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        // The lambda takes unsigned char because tolower is undefined for negative char values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        headers[name] = value;
        lineStart = lineEnd + 2;
    }
    return headers;
}

struct UpgradeCase {
    // Becomes the end of the test's name, where googletest takes only letters, digits and
    // underscores.
    const char* name;
    bool fromHandShake;  // the upgrade is asked for in the handshake handler, not right after Connect
};

class HttpAgentUpgrade : public ::testing::TestWithParam<UpgradeCase> {};

// Only the moment of the upgrade request differs between the two cases; everything after the
// upgrade has to behave the same.
TEST_P(HttpAgentUpgrade, ConnectsUpgradesAndExchangesTextMessages) {
    TestWebSocketServer server(Echo);
    AgentRecorder recorder;
    if (GetParam().fromHandShake) {
        // Set before the agent exists, so no worker thread can read the hook while it is being
        // written.
        recorder.handShakeHook = [](HttpAgent& agent, ConnectionId id) {
            EXPECT_TRUE(agent.IsConnected(id));
            EXPECT_FALSE(agent.IsUpgraded(id));
            EXPECT_TRUE(agent.SendUpgradeRequest(id, kPath));
            return HandlerResult::GoOn;
        };
    }
    HttpAgent agent(recorder.Handlers(), 4);
    const ConnectionId id = agent.Connect("127.0.0.1", server.Port(), 77);
    ASSERT_NE(id, 0);
    if (!GetParam().fromHandShake) {
        // The TCP connection may still be in progress here; the request has to be accepted all the
        // same.
        EXPECT_TRUE(agent.SendUpgradeRequest(id, kPath));
    }
    ASSERT_TRUE(recorder.WaitForUpgrade(id));
    EXPECT_FALSE(agent.SendUpgradeRequest(id, kPath)) << "one upgrade per connection";

    EXPECT_TRUE(agent.IsConnected(id));
    EXPECT_TRUE(agent.IsUpgraded(id));
    EXPECT_EQ(agent.GetConnectionExtra(id), 77);
    // Opcode 0 stands for "no message yet"; after the echoes below it is 1, a text frame.
    EXPECT_EQ(agent.GetWebSocketMessageState(id).opcode, 0);

    ASSERT_TRUE(agent.SendWebSocketMessage(id, "{\"id\":1,\"method\":\"Page.enable\"}"));
    // Three bytes of UTF-8 that make one character, then a text of no bytes: the echo must keep
    // the bytes as they are and still count the empty text as a message.
    ASSERT_TRUE(agent.SendWebSocketMessage(id, "\xe4\xb8\xad"));
    ASSERT_TRUE(agent.SendWebSocketMessage(id, ""));
    ASSERT_TRUE(recorder.WaitForMessages(id, 3));
    const test::ConnectionLog log = recorder.Log(id);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"{\"id\":1,\"method\":\"Page.enable\"}", "\xe4\xb8\xad", ""}));
    EXPECT_EQ(log.handShakes, 1);
    EXPECT_EQ(log.upgrades, 1);
    const WebSocketMessageState state = agent.GetWebSocketMessageState(id);
    EXPECT_TRUE(state.final);
    EXPECT_EQ(state.opcode, 1);

    // Changed from 77 before the disconnect, so the close handler proves that it reads the current
    // word and not the one given to Connect.
    EXPECT_TRUE(agent.SetConnectionExtra(id, 78));
    EXPECT_TRUE(agent.Disconnect(id));
    ASSERT_TRUE(recorder.WaitForClose(id));
    EXPECT_EQ(recorder.Log(id).userWordAtClose, 78) << "the user word is readable in the close handler";
    EXPECT_EQ(recorder.Log(id).closeReason, CloseReason::Requested);
}

INSTANTIATE_TEST_SUITE_P(Paths, HttpAgentUpgrade,
                         ::testing::Values(UpgradeCase{"AskedRightAfterConnect", false},
                                           UpgradeCase{"AskedInHandShakeHandler", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens two connections because one key alone could not show that the key changes.
TEST(HttpAgent, UpgradeRequestIsWhatTheBrowserAccepts) {
    TestWebSocketServer server(Echo);
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    OpenUpgraded(agent, recorder, server.Port());
    OpenUpgraded(agent, recorder, server.Port());

    // The server stores a request before it answers it, so both are in the list once both upgrades
    // are done.
    const std::vector<std::string> requests = server.RawRequests();
    ASSERT_EQ(requests.size(), 2u);
    std::set<std::string> keys;
    for (const std::string& raw : requests) {
        // rfind with position 0 looks at the start only, so a result of 0 means "begins with".
        EXPECT_EQ(raw.rfind(std::string("GET ") + kPath + " HTTP/1.1\r\n", 0), 0u) << raw;
        const auto headers = Headers(raw);
        EXPECT_EQ(headers.count("origin"), 0u) << "the browser refuses any Origin";
        EXPECT_EQ(headers.count("sec-websocket-extensions"), 0u) << "no compression offered";
        EXPECT_EQ(headers.at("host"), "127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(headers.at("sec-websocket-version"), "13");
        ASSERT_EQ(headers.count("sec-websocket-key"), 1u);
        // Base64 turns the 16 key bytes into six groups of four characters, padding included: 24.
        EXPECT_EQ(headers.at("sec-websocket-key").size(), 24u);
        keys.insert(headers.at("sec-websocket-key"));
    }
    EXPECT_EQ(keys.size(), 2u) << "the handshake key is random";
}

TEST(HttpAgent, FramesAreFinalMaskedTextFramesWithFreshKeys) {
    // The server reads the two client frames as raw bytes: 2 header bytes, 4 mask bytes, 1 byte.
    std::promise<std::array<unsigned char, 14>> frames;
    // Reads from the socket below the WebSocket stream; Beast's own read would check and unmask
    // the frames and hide the bytes under test.
    TestWebSocketServer server([&frames](ServerSession& session) {
        // Starts as zeros: if the read fails early, the promise is still set and the header checks
        // fail on the zeros instead of the test waiting out its 30 seconds.
        std::array<unsigned char, 14> bytes{};
        boost::system::error_code error;
        boost::asio::read(session.WebSocket().next_layer(), boost::asio::buffer(bytes), error);
        frames.set_value(bytes);
    });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
    ASSERT_TRUE(agent.SendWebSocketMessage(id, "a"));
    ASSERT_TRUE(agent.SendWebSocketMessage(id, "b"));
    auto future = frames.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto bytes = future.get();
    std::array<std::array<unsigned char, 4>, 2> masks{};
    // Frame 0 fills bytes 0 to 6 and frame 1 bytes 7 to 13.
    for (int frame = 0; frame < 2; ++frame) {
        const unsigned char* head = bytes.data() + frame * 7;
        EXPECT_EQ(head[0], 0x81) << "FIN, no RSV bits, opcode 1 (text)";
        EXPECT_EQ(head[1], 0x81) << "masked, length 1";
        std::copy(head + 2, head + 6, masks[frame].begin());
        // Payload byte i is XORed with mask byte i % 4, so the single byte here uses the first
        // one: 'a' (0x61) under 0x5A travels as 0x3B, and 0x3B ^ 0x5A gives 0x61 again.
        EXPECT_EQ(static_cast<char>(head[6] ^ head[2]), frame == 0 ? 'a' : 'b');
    }
    EXPECT_NE(masks[0], masks[1]) << "every frame gets a fresh masking key";
}

TEST(HttpAgent, FragmentsComeOneByOneThenOneCompletion) {
    AgentRecorder recorder;
    // Runs on the server's thread, which does not know the client's connection id, so it accepts a
    // match in any log; this test has just one connection. False means that the wait ran out, and
    // the script then gives up.
    const auto pendingAtLeast = [&recorder](std::size_t size) {
        return recorder.WaitFor([size](const auto& logs) {
            return std::any_of(logs.begin(), logs.end(), [size](const auto& entry) { return entry.second.pending.size() >= size; });
        });
    };
    // Each frame is sent only once the client has taken the one before, so none can merge.
    TestWebSocketServer server([&](ServerSession& session) {
        // Waits for the client's "go", so no fragment is sent before the client has finished its
        // upgrade.
        if (!session.Read()) return;
        session.WriteFrame("{\"a\":", false);
        // The first part, {"a":, is 5 bytes long; the "1" after it makes 6.
        if (!pendingAtLeast(5)) return;
        session.WriteFrame("1", false);
        if (!pendingAtLeast(6)) return;
        session.WriteFrame("}", true);
        session.Write("x");
        // Keeps the session open until the client leaves, so the connection does not end while the
        // test is still waiting for its messages.
        Echo(session);
    });
    HttpAgent agent(recorder.Handlers(), 4);
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
    ASSERT_TRUE(agent.SendWebSocketMessage(id, "go"));
    ASSERT_TRUE(recorder.WaitForMessages(id, 2));
    const test::ConnectionLog log = recorder.Log(id);
    EXPECT_EQ(log.messages, (std::vector<std::string>{"{\"a\":1}", "x"}));
    ASSERT_EQ(log.fragmentsPerMessage.size(), 2u);
    // A lower bound, since one frame may reach the handler in several pieces.
    EXPECT_GE(log.fragmentsPerMessage[0], 3u);
    EXPECT_GE(log.fragmentsPerMessage[1], 1u);
}

TEST(HttpAgent, CarriesTwentyMegabyteMessagesBothWays) {
    TestWebSocketServer server(Echo);
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
    std::string big(20u * 1024u * 1024u, ' ');
    // The 26-letter cycle makes a lost or swapped block visible: 4096 % 26 is 14, so text moved by
    // 4096 bytes is out of step by 14 letters.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(agent.SendWebSocketMessage(id, big));
    // Large work: a bound no machine misses, however slow (a sanitised run on a busy machine).
    ASSERT_TRUE(recorder.WaitFor([id](const auto& logs) { return logs.contains(id) && !logs.at(id).messages.empty(); },
                                 std::chrono::minutes(10)));
    const test::ConnectionLog log = recorder.Log(id);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of twenty
    // megabytes.
    EXPECT_TRUE(log.messages[0] == big);
    EXPECT_TRUE(agent.IsUpgraded(id));
}

// Goes through the refusals in the order of a connection's life: no connection, an unknown id, not
// yet upgraded, then upgraded but with a message that is too large.
TEST(HttpAgent, RefusesWhatItCannotDo) {
    // One Read is enough to hold the session open: no message is ever accepted for sending here,
    // so it blocks until the client goes.
    TestWebSocketServer server([](ServerSession& session) { session.Read(); });
    AgentRecorder recorder;
    HttpAgent agent(recorder.Handlers(), 2);
    // 0 is the id that means "no connection".
    EXPECT_EQ(agent.Connect("", server.Port()), 0);
    EXPECT_EQ(agent.Connect("127.0.0.1", 0), 0);

    const ConnectionId unknown = 999999999;
    EXPECT_FALSE(agent.SetConnectionExtra(unknown, 1));
    EXPECT_EQ(agent.GetConnectionExtra(unknown), 0);
    EXPECT_FALSE(agent.SendUpgradeRequest(unknown, kPath));
    EXPECT_FALSE(agent.SendWebSocketMessage(unknown, "x"));
    EXPECT_FALSE(agent.IsConnected(unknown));
    EXPECT_FALSE(agent.IsUpgraded(unknown));
    EXPECT_FALSE(agent.Disconnect(unknown));

    const ConnectionId id = agent.Connect("127.0.0.1", server.Port());
    // No upgrade has been asked for yet, so the refusal does not depend on how far the connecting
    // has come.
    EXPECT_FALSE(agent.SendWebSocketMessage(id, "x")) << "not upgraded yet";
    // A refused request must not use up the connection's one upgrade: the next line asks again and
    // has to succeed.
    EXPECT_FALSE(agent.SendUpgradeRequest(id, "")) << "no path";
    ASSERT_TRUE(agent.SendUpgradeRequest(id, kPath));
    ASSERT_TRUE(recorder.WaitForUpgrade(id));
    // One byte over the limit, the smallest size that must be refused.
    EXPECT_FALSE(agent.SendWebSocketMessage(id, std::string(HttpAgent::kMaxMessageBytes + 1, 'x')))
        << "the browser drops anything larger";
    EXPECT_TRUE(agent.IsUpgraded(id)) << "a refused message leaves the connection as it is";
}

TEST(HttpAgent, AThrowingHandlerIsCountedAndItsThreadServesOn) {
    TestWebSocketServer server(Echo);
    AgentRecorder recorder;
    // Throws once with a std::exception and once with an int, which a catch of std::exception
    // alone would let through.
    recorder.messageHook = [](HttpAgent&, ConnectionId, const std::string& message) {
        if (message == "throw std") throw std::runtime_error("handler failed");
        if (message == "throw other") throw 7;
        return HandlerResult::GoOn;
    };
    // One worker thread serves every connection, so the last round trip runs after both throws.
    HttpAgent agent(recorder.Handlers(), 1);
    EXPECT_EQ(agent.SwallowedHandlerExceptions(), 0u);
    for (const char* throwing : {"throw std", "throw other"}) {
        const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
        ASSERT_NE(id, 0);
        ASSERT_TRUE(agent.SendWebSocketMessage(id, throwing));
        // The message has to be in the log although its handler throws. Waiting for it also keeps
        // the two throws apart, each on its own connection.
        ASSERT_TRUE(recorder.WaitForMessages(id, 1));
    }
    const ConnectionId id = OpenUpgraded(agent, recorder, server.Port());
    ASSERT_NE(id, 0);
    ASSERT_TRUE(agent.SendWebSocketMessage(id, "still served"));
    ASSERT_TRUE(recorder.WaitForMessages(id, 1));
    EXPECT_EQ(recorder.Log(id).messages, std::vector<std::string>{"still served"});
    // The single worker handled the third message after both throws, so the count is settled by
    // now.
    EXPECT_EQ(agent.SwallowedHandlerExceptions(), 2u);
}

TEST(HttpAgent, IdsAreNeverReused) {
    AgentRecorder recorder;
    std::set<ConnectionId> ids;
    ConnectionId last = 0;
    // The second agent starts after the first is gone, and its ids must still go on from the first
    // one's, so the numbering cannot belong to a single agent.
    for (int agentNumber = 0; agentNumber < 2; ++agentNumber) {
        HttpAgent agent(recorder.Handlers(), 1);
        for (int i = 0; i < 5; ++i) {
            // Nothing listens on port 1, so each connection ends at once.
            const ConnectionId id = agent.Connect("127.0.0.1", 1);
            // Strictly greater, which also rules out 0 for the first id because last starts at 0.
            ASSERT_GT(id, last);
            last = id;
            ids.insert(id);
            // Each connection is closed before the next one is opened, since an id is open to
            // reuse only once its connection has ended.
            ASSERT_TRUE(recorder.WaitForClose(id));
        }
    }
    EXPECT_EQ(ids.size(), 10u);
}

}  // namespace
}  // namespace korvex::platform
