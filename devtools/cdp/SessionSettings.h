#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "devtools/cdp/ConnectionLists.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::devtools {

class Connection;

// Page-wide settings that page operations applied to a page and recorded, so that a child session
// attached later gets them too.
enum SettingKind : int {
    kNewDocumentScript = 1,        // texts[0] source; sessionId, targetId, identifier
    kInterceptionPattern = 2,      // texts[0] urlPattern, texts[1] resourceType; flag: request stage
    kCpuThrottling = 3,            // numbers[0] rate
    kTouchEmulation = 4,           // flag: enabled; numbers[0] maxTouchPoints (kLeftOutCount = left out)
    kGeolocation = 5,              // numbers: accuracy, latitude, longitude
    kUserAgent = 6,                // texts: userAgent, acceptLanguage, platform
    kDeviceMetrics = 7,            // see MetricsNumber and kShortMetricsForm
    kDeviceOrientation = 8,        // numbers: alpha, beta, gamma
    kTouchEventsForMouse = 9,      // flag: enabled; texts[0] configuration
    kMobile = 10,                  // flag: mobile; recorded, never replayed
    kBreakpointByUrl = 11,         // texts: url or regex, condition, label; flag: regex; numbers: line, column;
                                   // breakpointId: the page's
    kFileChooserInterception = 12, // flag: enabled
};

// Marks with which page operations record arguments that were left out.
inline constexpr double kLeftOutNumber = -9999511;
inline constexpr double kLeftOutFraction = 0.9999511;
inline constexpr double kLeftOutCount = -991;
inline constexpr std::string_view kLeftOutText = "Tamrik空参数";

// kDeviceMetrics: texts[0] is kShortMetricsForm for the short size operation (numbers: height,
// width, screenHeight, screenWidth; flag: mobile); otherwise texts[0] is the orientation type and
// texts[1] "真" for dontSetVisibleSize, and the numbers are indexed by MetricsNumber.
inline constexpr std::string_view kShortMetricsForm = "伪装_置屏幕与页面大小";
enum MetricsNumber : std::size_t {
    kScaleFactor,
    kWidth,
    kHeight,
    kAngle,
    kPositionX,
    kPositionY,
    kScale,
    kScreenHeight,
    kScreenWidth,
    kViewportX,
    kViewportY,
    kViewportWidth,
    kViewportHeight,
    kViewportScale,
};
enum ShortMetricsNumber : std::size_t { kShortHeight, kShortWidth, kShortScreenHeight, kShortScreenWidth };

struct SessionSetting {
    int kind = 0;
    bool flag = false;
    bool secondFlag = false;
    std::array<std::string, 4> texts;
    std::vector<double> numbers;
    ConnectionKey connectionKey = 0;
    // New-document scripts only: the session and target they were made for (empty for the page
    // itself), the identifier the browser returned, and the process-wide number of the page's
    // script (given when recorded; a child's copy keeps the number of the page's script).
    std::string sessionId;
    std::string targetId;
    std::string identifier;
    std::int64_t sequence = 0;
    // Breakpoints by URL only: the id the browser gave the page's breakpoint.
    std::string breakpointId;

    // The number at `index`, 0 when it was not recorded.
    double Number(std::size_t index) const { return index < numbers.size() ? numbers[index] : 0; }
};

// Whether a kind holds one value per connection (a later setting replaces the earlier one) rather
// than a list (new-document scripts, interception patterns, breakpoints).
bool IsSingleValueKind(int kind);

// Records a setting of the connection named by its connectionKey. A single-value kind replaces the
// connection's entry of that kind; a list kind replaces its equal entry (the same script's copy for the
// same session, same pattern, same breakpoint id) or appends. A new-document script recorded without a
// sequence number gets the next one.
void RecordSessionSetting(SessionSetting setting);
// The next number of the process-wide sequence of new-document scripts; numbers are never reused.
std::int64_t NextScriptSequence();
// Removes every entry of the kind, or those of the kind for which `matches` holds.
void ForgetSessionSettings(ConnectionKey connectionKey, int kind);
void ForgetSessionSettings(ConnectionKey connectionKey, int kind, const std::function<bool(const SessionSetting&)>& matches);
// The connection's entries in the order they were recorded.
std::vector<SessionSetting> SessionSettingsOf(ConnectionKey connectionKey);
// Removes the new-document scripts of the connection that were made for that target.
void ForgetTargetScripts(ConnectionKey connectionKey, std::string_view targetId);

// The entry that records a page script made again for child session `sessionId` of `targetId`.
SessionSetting ChildScriptCopy(const SessionSetting& pageScript, const std::string& sessionId,
                               const std::string& targetId, std::string identifier);
// The breakpoint list entry of a kind 11 setting that session `sessionId` accepted.
Breakpoint BreakpointOf(const SessionSetting& entry, std::string breakpointId, const std::string& sessionId);

// Applies the connection's recorded settings to child session `sessionId` (of target `targetId`),
// kind by kind in the order 1 to 9, 11, 12, each with Call. A kind that fails does not stop the next;
// new-document scripts go in the order the page added them.
void ReplaySessionSettings(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId,
                           const std::string& targetId);

// Sends the connection's interception patterns (its kind 2 entries, in recorded order) to session
// `sessionId` (empty: the page itself): "Fetch.enable" with them, or "Fetch.disable" when there are
// none. The page's pattern operations and the replay both send them this way.
CallResult SendInterceptionPatterns(ConnectionId connectionId, ConnectionKey connectionKey, const std::string& sessionId);

// Serialises a connection's page-wide operations with the replay to its newly attached children.
// An operation holds it from recording its setting until every prepared child has it; the preparing
// of a child holds it from reading the settings until the child is marked prepared. So each child
// gets each setting exactly once: from the replay, or from the operation, never both or neither.
// Holding it for a key without a connection holds nothing.
class SettingsApplicationLock {
public:
    explicit SettingsApplicationLock(ConnectionKey connectionKey);
    SettingsApplicationLock(const SettingsApplicationLock&) = delete;
    SettingsApplicationLock& operator=(const SettingsApplicationLock&) = delete;

private:
    std::shared_ptr<Connection> connection_;
    std::unique_lock<std::mutex> lock_;
};

}  // namespace korvex::devtools
