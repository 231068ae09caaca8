#include "devtools/cdp/CdpConnection.h"

#include "devtools/cdp/Automation.h"
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/SessionSettings.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

namespace korvex::devtools {

namespace {

constexpr int kUpgradeRounds = 600;
constexpr std::int64_t kUpgradeLimitMs = 5000;
constexpr std::int64_t kUpgradeStepMs = 10;

}  // namespace

ConnectionRef FindConnection(const std::string& path)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return {};
    std::optional<RegistryEntry> entry = state->registry.FindByPath(path);
    return entry ? ConnectionRef{entry->connectionId, entry->connectionKey} : ConnectionRef{};
}

bool IsConnectionAlive(ConnectionId connectionId)
{
    AutomationState* state = Automation();
    return state != nullptr && connectionId > 0 && state->agent->IsConnected(connectionId);
}

ConnectionId OpenConnection(const std::string& host, std::uint16_t port, const std::string& path,
                            const std::string& webSocketUrl)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return 0;
    platform::HttpAgent& agent = *state->agent;
    const ConnectionId connectionId = agent.Connect(host, port);
    if (connectionId <= 0)
        return 0;
    const ConnectionKey connectionKey = connectionId;
    agent.SetConnectionExtra(connectionId, connectionKey);
    state->registry.Add(RegistryEntry{connectionId, connectionKey, path, webSocketUrl});
    // Without a free slot the connection still opens, but calls on it are refused.
    state->slots.Claim(connectionKey);

    // The agent sends the upgrade request as soon as TCP is up.
    if (agent.SendUpgradeRequest(connectionId, path)) {
        const std::int64_t start = MillisecondClock();
        for (int round = 0; round < kUpgradeRounds; ++round) {
            if (agent.IsUpgraded(connectionId))
                return connectionId;
            // The close handler has already forgotten a connection that failed.
            if (MillisecondClock() - start > kUpgradeLimitMs || platform::StopRequested() ||
                !state->registry.FindById(connectionId))
                break;
            platform::Pause(kUpgradeStepMs);
        }
    }
    // Released here, not left to the close handler: the connection may have ended before it was
    // registered, and then no close handler would ever free its slot.
    state->registry.Remove(connectionId);
    agent.Disconnect(connectionId, true);
    ReleaseConnectionState(connectionKey);
    return 0;
}

void CloseConnection(const std::string& path)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return;
    const ConnectionRef connection = FindConnection(path);
    if (connection.connectionId <= 0)
        return;
    // Forgotten before the close, so that the close handler that follows finds nothing to do.
    state->registry.Remove(connection.connectionId);
    if (state->agent->IsConnected(connection.connectionId))
        state->agent->Disconnect(connection.connectionId, true);
    ReleaseConnectionState(connection.connectionKey);
}

bool DropConnection(ConnectionId connectionId)
{
    AutomationState* state = Automation();
    return state != nullptr && connectionId > 0 && state->agent->Disconnect(connectionId, true);
}

void ReleaseConnectionState(ConnectionKey connectionKey)
{
    AutomationState* state = Automation();
    if (state == nullptr || connectionKey <= 0)
        return;
    // First the waiting calls: mark the slot released (calls that register after this see it) and
    // wake every call already waiting, so none sleeps out its time-out.
    if (std::shared_ptr<SlotState> slot = state->slots.Free(connectionKey)) {
        slot->released.store(true);
        slot->events.CloseAll();
    }
    for (auto& [id, event] : state->pendingCalls.CallsOf(connectionKey))
        event->Signal(id);

    ForgetConnectionLists(connectionKey);
    ForgetConnectionHandlers(connectionKey);
    ForgetConnectionSettings(connectionKey);
}

}  // namespace korvex::devtools
