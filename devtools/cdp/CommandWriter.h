#pragma once

#include "devtools/cdp/CdpConnection.h"
#include "json/jsondom/JsonStringBuffer.h"
#include "json/jsondom/JsonWriter.h"

#include <string_view>

namespace korvex::devtools {

// Writes one command for Call or Send: "method", then "sessionId" when there is one (or the two
// the other way round), then whatever the caller adds; the outer object is left open for the id.
class CommandWriter {
public:
    enum class Order { MethodFirst, SessionFirst };

    CommandWriter(std::string_view method, std::string_view sessionId, Order order = Order::MethodFirst);

    json::JsonWriter& Writer() { return writer_; }
    // Opens and closes the "params" object.
    void BeginParams();
    void EndParams();

    CallResult Call(ConnectionId connectionId, ConnectionKey connectionKey);
    bool Send(ConnectionId connectionId);

private:
    json::JsonStringBuffer buffer_;
    json::JsonWriter writer_;
};

}  // namespace korvex::devtools
