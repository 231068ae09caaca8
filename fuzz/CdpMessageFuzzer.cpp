// The receiving side of a DevTools connection: a whole message as the network hands it over, then
// its classification, and, for an event, its handling on the connection's queue.
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpReceive.h"
#include "devtools/cdp/Connection.h"

#include <memory>

using namespace korvex;
using namespace korvex::devtools;

namespace {

constexpr ConnectionId kConnection = 1;

struct Receiver {
    Receiver()
    {
        AutomationSettings settings;
        settings.debuggerOff = true;
        settings.replyTimeoutMs = 50;
        settings.poolThreads = 2;
        settings.agentWorkers = 1;
        automation = std::make_unique<ScopedAutomation>(settings);
        automation->State().registry.Add(std::make_shared<Connection>(automation->State(), kConnection,
                                                                      "/devtools/page/F", "ws://127.0.0.1:1/devtools/page/F"));
        handlers = MakeReceiveHandlers();
    }

    std::unique_ptr<ScopedAutomation> automation;
    platform::HttpAgentHandlers handlers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made once and kept: the layer's threads outlive every input.
    static Receiver* receiver = new Receiver;
    platform::HttpAgent& agent = *receiver->automation->State().agent;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    // The network may hand a message over in pieces.
    const std::size_t half = size / 2;
    receiver->handlers.onWebSocketMessageBody(agent, kConnection, message.substr(0, half));
    receiver->handlers.onWebSocketMessageBody(agent, kConnection, message.substr(half));
    receiver->handlers.onWebSocketMessageComplete(agent, kConnection);
    return 0;
}
