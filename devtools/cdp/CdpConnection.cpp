#include "devtools/cdp/CdpConnection.h"

#include "devtools/cdp/Automation.h"
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/Connection.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

namespace korvex::devtools {

namespace {

constexpr int kUpgradeRounds = 600;
constexpr std::int64_t kUpgradeLimitMs = 5000;
constexpr std::int64_t kUpgradeStepMs = 10;

ConnectionId Failed(CdpError* error, CdpError cause)
{
    platform::LogWarning("cdp", "opening a connection failed: " + Describe(cause));
    if (error != nullptr)
        *error = std::move(cause);
    return 0;
}

// Waits for the upgrade of a registered connection; the cause of a failure otherwise.
CdpError AwaitUpgrade(AutomationState& state, Connection& connection)
{
    const std::int64_t start = MillisecondClock();
    for (int round = 0; round < kUpgradeRounds; ++round) {
        if (state.agent->IsUpgraded(connection.Id()))
            return {};
        // The close handler has released a connection that failed, with the step that failed.
        if (connection.IsReleased())
            return connection.ReleaseCause();
        // Gone from the agent before it was registered here: its cause was kept for us.
        if (state.agent->GetConnectionExtra(connection.Id()) == 0)
            return state.earlyCloses.Take(connection.Id())
                .value_or(CdpError{CdpFailure::TransportClosed, "ended before the upgrade"});
        if (platform::StopRequested())
            return CdpError{CdpFailure::Stopped, "while waiting for the upgrade"};
        if (MillisecondClock() - start > kUpgradeLimitMs)
            break;
        platform::Pause(kUpgradeStepMs);
    }
    return CdpError{CdpFailure::TimedOut, "no upgrade within 5000 ms"};
}

}  // namespace

ConnectionRef FindConnection(const std::string& path)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return {};
    std::shared_ptr<Connection> connection = state->registry.FindByPath(path);
    return connection ? ConnectionRef{connection->Id(), connection->Key()} : ConnectionRef{};
}

bool IsConnectionAlive(ConnectionId connectionId)
{
    AutomationState* state = Automation();
    return state != nullptr && connectionId > 0 && state->agent->IsConnected(connectionId);
}

ConnectionId OpenConnection(const std::string& host, std::uint16_t port, const std::string& path,
                            const std::string& webSocketUrl, CdpError* error)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return Failed(error, {CdpFailure::NotConnected, "the automation layer is not initialised"});
    platform::HttpAgent& agent = *state->agent;
    const ConnectionId connectionId = agent.Connect(host, port);
    if (connectionId <= 0)
        return Failed(error, {CdpFailure::TransportClosed, "connect refused for " + host + ":" + std::to_string(port)});
    agent.SetConnectionExtra(connectionId, connectionId);
    auto connection = std::make_shared<Connection>(*state, connectionId, path, webSocketUrl);
    if (!state->registry.Add(connection)) {
        agent.Disconnect(connectionId, true);
        return Failed(error, {CdpFailure::NotConnected, "too many open connections"});
    }

    // A refused request means the connection has ended already; the wait then reads why.
    agent.SendUpgradeRequest(connectionId, path);
    CdpError cause = AwaitUpgrade(*state, *connection);
    if (!cause)
        return connectionId;
    // Released here, not left to the close handler: the connection may have ended before it was
    // registered, and then no close handler would ever release it.
    state->registry.Remove(connectionId);
    agent.Disconnect(connectionId, true);
    connection->Release(cause);
    return Failed(error, std::move(cause));
}

void CloseConnection(const std::string& path)
{
    AutomationState* state = Automation();
    if (state == nullptr)
        return;
    std::shared_ptr<Connection> connection = state->registry.FindByPath(path);
    if (!connection)
        return;
    // Taken out before the close, so that the close handler that follows finds nothing to do.
    state->registry.Remove(connection->Id());
    if (state->agent->IsConnected(connection->Id()))
        state->agent->Disconnect(connection->Id(), true);
    connection->Release(CdpError{CdpFailure::TransportClosed, "closed by the program"});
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
    if (std::shared_ptr<Connection> connection = state->registry.Remove(connectionKey))
        connection->Release(CdpError{CdpFailure::TransportClosed, "connection released"});
}

}  // namespace korvex::devtools
