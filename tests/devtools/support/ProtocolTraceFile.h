#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "platform/core/Log.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <initializer_list>
#include <string>

namespace korvex::devtools::testing {

// Switches the protocol trace on into a file of its own while it lives, so that a test can see
// the frames that went between the program and the browser.
class ProtocolTraceFile {
public:
    ProtocolTraceFile()
    {
        platform::LogSettings settings;
        settings.protocolTraceFile = path_;
        platform::InitLogging(settings);
    }
    ~ProtocolTraceFile() { platform::InitLogging({}); }
    ProtocolTraceFile(const ProtocolTraceFile&) = delete;
    ProtocolTraceFile& operator=(const ProtocolTraceFile&) = delete;

    // The frames of the connection, sent ("send") or received ("recv"), that hold every one of `parts`.
    int Count(ConnectionId connectionId, std::string_view direction, std::initializer_list<std::string> parts) const
    {
        std::ifstream file(path_);
        const std::string head = std::string(direction) + " #" + std::to_string(connectionId) + " ";
        int count = 0;
        for (std::string line; std::getline(file, line);) {
            bool all = line.find(head) != std::string::npos;
            for (const std::string& part : parts)
                all = all && line.find(part) != std::string::npos;
            count += all ? 1 : 0;
        }
        return count;
    }

private:
    test::TempFolder folder_;
    std::string path_ = (folder_.Path() / "trace.txt").string();
};

}  // namespace korvex::devtools::testing
