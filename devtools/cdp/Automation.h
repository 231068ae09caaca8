#pragma once

#include <cstdint>

namespace korvex::devtools {

// Settings of the automation layer; a value that is left out or out of range takes its default.
struct AutomationSettings {
    bool debuggerOff = false;  // never send "Debugger.enable"
    int replyTimeoutMs = 0;    // longest wait of Call for its reply; 10000 when <= 0
    int poolThreads = 0;       // threads of the dispatch pool; 100 when <= 0
    int agentWorkers = 0;      // worker threads of the networking agent; 200 when <= 0
    int slotCount = 0;         // number of wait slots; 1000 unless a value above 100 is given
    int serverPort = 0;        // reserved for a local helper server; 0 = none (no server is started)
};

// Sets the layer up once per process; later calls change nothing. The layer lives until the
// process ends.
void InitAutomation(const AutomationSettings& settings = {});

// Initialised and the networking agent exists.
bool IsAutomationReady();

bool DebuggerOff();
int ReplyTimeoutMs();

// The browser's major version, 0 until the page layer has read it from the browser.
int BrowserMajorVersion();
void SetBrowserMajorVersion(int version);

// Milliseconds of a steady clock (the time base of frame stop times and the upgrade wait).
std::int64_t MillisecondClock();

}  // namespace korvex::devtools
