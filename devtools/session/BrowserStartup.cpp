#include "devtools/session/BrowserStartup.h"

#include "devtools/launch/ChromeLauncher.h"
#include "devtools/launch/ListeningSockets.h"
#include "platform/core/RunDirectory.h"

namespace korvex::devtools {

namespace {

// The initial page may take very long on a slow machine; the user can always click again.
constexpr int kInitialPageTimeoutMs = 6'000'000;

}  // namespace

int InitialiseBrowser(PageSession& session, const std::string& chromePath, int port,
                      const std::filesystem::path& runDirectory, const std::vector<std::string>& extraArguments)
{
    std::optional<PageSession::Lease> lease = session.Acquire();
    if (!lease)
        return 0;
    lease->Browser().SetPort(port, kTransportFetch);

    if (IsPortFree(port)) {
        const std::filesystem::path profileFolder = runDirectory / "缓存数据" / std::to_string(port);
        platform::CreateDirectoryPath(profileFolder);
        pid_t processId = 0;
        if (!LaunchChrome(chromePath, port, profileFolder, LaunchOptions{}, extraArguments, processId))
            return 0;
        if (!WaitForPage(*lease, kInitialPageTimeoutMs))
            return 0;
        return static_cast<int>(processId);
    }

    // Something listens already: taken to be a browser started earlier with remote debugging there.
    DevToolsPage scratch;
    lease->Browser().GetFirstPage(scratch);
    if (!WaitForPage(*lease, kInitialPageTimeoutMs))
        return 0;
    return static_cast<int>(GetListeningProcessId(port));
}

}  // namespace korvex::devtools
