#include "devtools/cdp/MessageHead.h"

#include <array>
#include <charconv>

namespace korvex::devtools {

namespace {

// Method names start at byte 11 ({"method":" is 11 bytes); the search starts one byte earlier.
constexpr std::size_t kMethodSearchStart = 10;

constexpr std::array<std::string_view, 19> kHandledEvents = {
    "Page.javascriptDialogClosed",
    "Page.javascriptDialogOpening",
    "Target.targetDestroyed",
    "Target.attachedToTarget",
    "Page.downloadWillBegin",
    "Runtime.executionContextCreated",
    "Page.frameStoppedLoading",
    "Page.frameStartedLoading",
    "Network.requestIntercepted",
    "Fetch.requestPaused",
    "Debugger.paused",
    "Network.webSocketClosed",
    "Network.webSocketCreated",
    "Network.webSocketFrameError",
    "Network.webSocketFrameReceived",
    "Network.webSocketFrameSent",
    "Network.webSocketHandshakeResponseReceived",
    "Network.webSocketWillSendHandshakeRequest",
    "Page.fileChooserOpened",
};

constexpr std::array<std::string_view, 5> kNetworkEvents = {
    "Network.requestWillBeSent",
    "Network.requestServedFromCache",
    "Network.responseReceived",
    "Network.dataReceived",
    "Network.loadingFinished",
};

bool HeadNamesMethod(std::string_view head, std::string_view name)
{
    return head.size() > kMethodSearchStart && head.find(name, kMethodSearchStart) != std::string_view::npos;
}

template <std::size_t N>
bool HeadNamesAny(std::string_view head, const std::array<std::string_view, N>& names)
{
    for (std::string_view name : names)
        if (HeadNamesMethod(head, name))
            return true;
    return false;
}

}  // namespace

MessageKind ClassifyMessage(std::string_view message)
{
    const std::string_view head = message.substr(0, kMessageHeadBytes);
    if (head.starts_with("{\"id\":"))
        return MessageKind::Reply;
    if (HeadNamesAny(head, kHandledEvents))
        return MessageKind::Event;
    if (HeadNamesMethod(head, "Runtime.consoleAPICalled"))
        return MessageKind::Console;
    if (head.starts_with("{\"error\":{"))
        return MessageKind::ErrorReply;
    if (HeadNamesAny(head, kNetworkEvents))
        return MessageKind::Event;
    return MessageKind::Dropped;
}

std::int64_t ReplyIdFromHead(std::string_view message)
{
    constexpr std::string_view prefix = "{\"id\":";
    const std::string_view head = message.substr(0, kMessageHeadBytes);
    if (!head.starts_with(prefix))
        return 0;
    const std::size_t comma = head.find(',', prefix.size());
    if (comma == std::string_view::npos)
        return 0;
    std::int64_t id = 0;
    const char* first = head.data() + prefix.size();
    const char* last = head.data() + comma;
    const auto [end, error] = std::from_chars(first, last, id);
    if (error != std::errc() || end != last || id <= 0)
        return 0;
    return id;
}

}  // namespace korvex::devtools
