// The receiving side of a DevTools connection: a whole message as the network hands it over on an
// open connection, then its classification, and, for an event, its handling on the connection's
// queue. The connection is a real one, to a stand-in browser that never answers (a reply of its
// own would reach the receiving handlers on the network's thread while the fuzzer feeds them).
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpReceive.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/EventHandlers.h"
#include "tests/devtools/support/FakeBrowser.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace korvex;
using namespace korvex::devtools;

namespace {

struct Receiver {
    Receiver()
    {
        AutomationSettings settings;
        settings.debuggerOff = true;
        settings.replyTimeoutMs = 20;
        settings.poolThreads = 2;
        settings.heldRequestThreads = 2;
        settings.agentWorkers = 1;
        automation = std::make_unique<ScopedAutomation>(settings);
        browser.SetResponder([](int, const std::string&) { return std::vector<std::string>{}; });
        handlers = MakeReceiveHandlers();
    }

    // The open connection, opened again when an input's event has ended it.
    std::shared_ptr<Connection> Open()
    {
        if (std::shared_ptr<Connection> open = automation->State().registry.FindById(id); open && !open->IsReleased())
            return open;
        id = OpenConnection("127.0.0.1", browser.Port(), "/devtools/page/F",
                            "ws://127.0.0.1:" + std::to_string(browser.Port()) + "/devtools/page/F");
        WantEveryEvent(id);
        return automation->State().registry.FindById(id);
    }

    // Handlers that take everything, so that no route drops its events unread.
    static void WantEveryEvent(ConnectionKey key)
    {
        SetConsoleHandler(key, [](auto&&...) {}, "c");
        SetDialogOpeningHandler(key, [](std::string& answer, auto&&...) { answer = R"({"params":{"accept":true}})"; }, "d");
        SetDialogClosedHandler(key, [](auto&&...) {}, "d");
        SetDownloadHandler(key, [](auto&&...) {}, "d");
        SetFrameStoppedHandler(key, [](auto&&...) {}, "f");
        SetFileChooserHandler(key, [](std::string& answer, auto&&...) { answer = R"({"params":{}})"; }, "f");
        SetDebuggerPausedHandler(key, [](auto&&...) {}, "p");
        WebSocketEventHandlers sockets;
        sockets.closed = [](auto&&...) {};
        sockets.created = [](auto&&...) {};
        sockets.frameError = [](auto&&...) {};
        sockets.frameReceived = [](auto&&...) {};
        sockets.frameSent = [](auto&&...) {};
        sockets.handshakeResponseReceived = [](auto&&...) {};
        sockets.willSendHandshakeRequest = [](auto&&...) {};
        SetWebSocketEventHandlers(key, sockets);
        NetworkEventHandlers network;
        network.requestWillBeSent = [](auto&&...) {};
        network.requestServedFromCache = [](auto&&...) {};
        network.responseReceived = [](auto&&...) {};
        network.dataReceived = [](auto&&...) {};
        network.loadingFinished = [](auto&&...) {};
        SetNetworkEventHandlers(key, network);
    }

    devtools::testing::FakeBrowser browser;
    std::unique_ptr<ScopedAutomation> automation;
    platform::HttpAgentHandlers handlers;
    ConnectionId id = 0;
};

// Waits until the events queued before now have been handled, or the connection has ended.
void Drain(Connection& connection)
{
    auto handled = std::make_shared<std::promise<void>>();
    std::future<void> done = handled->get_future();
    connection.QueueEvent([handled](Connection&) { handled->set_value(); });
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready && !connection.IsReleased()) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made once and kept: the layer's threads outlive every input.
    static Receiver* receiver = new Receiver;
    const std::shared_ptr<Connection> connection = receiver->Open();
    if (!connection)
        return 0;
    platform::HttpAgent& agent = *receiver->automation->State().agent;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    // The network may hand a message over in pieces.
    const std::size_t half = size / 2;
    receiver->handlers.onWebSocketMessageBody(agent, connection->Id(), message.substr(0, half));
    receiver->handlers.onWebSocketMessageBody(agent, connection->Id(), message.substr(half));
    receiver->handlers.onWebSocketMessageComplete(agent, connection->Id());
    Drain(*connection);
    return 0;
}
