#pragma once

#include <cstdint>
#include <memory>

namespace korvex::devtools {

// Settings of the automation layer; a value that is left out or out of range takes its default.
struct AutomationSettings {
    bool debuggerOff = false;  // never send "Debugger.enable"
    int replyTimeoutMs = 0;    // longest wait of Call for its reply; 10000 when <= 0
    int poolThreads = 0;       // threads that handle events, each connection's in order; 16 when <= 0
    int heldRequestThreads = 0;  // threads that run interception handlers, apart from the events; 16 when <= 0
    int agentWorkers = 0;      // network threads, each serving some of the connections; 4 when <= 0
    int slotCount = 0;         // most connections open at once; 1000 unless a value above 100 is given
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

struct AutomationState;

// A fresh automation layer that stands in for the process-wide one while it lives (tests and
// tools that want their own threads and connections): the process-wide functions reach its
// connections only. Its end releases its connections and joins
// its threads; the layer that was current before is current again. Only one thread makes and ends
// scopes, and nothing may be using the scope's connections when it ends.
class ScopedAutomation {
public:
    explicit ScopedAutomation(const AutomationSettings& settings = {});
    ~ScopedAutomation();
    ScopedAutomation(const ScopedAutomation&) = delete;
    ScopedAutomation& operator=(const ScopedAutomation&) = delete;

    AutomationState& State() { return *state_; }

private:
    std::unique_ptr<AutomationState> state_;
    AutomationState* previous_ = nullptr;
};

}  // namespace korvex::devtools
