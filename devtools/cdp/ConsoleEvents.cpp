// Console messages of a page, for its console handler.
#include "devtools/cdp/CdpEvent.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/HandlerSlot.h"

namespace korvex::devtools {

namespace {

using ConsoleEntry = EventHandlerEntry<ConsoleHandler>;

// Goes by the presence of an entry alone; whether its function can be called is tested in
// OnConsoleApiCalled.
bool HasConsoleHandler(Connection& connection)
{
    return FindHandlerEntry<ConsoleEntry>(connection).has_value();
}

// Reports only the first argument of the console call: console.log("a", 5) arrives as argumentType
// "string" with text "a", and the 5 is not passed on.
void OnConsoleApiCalled(const CdpEvent& event)
{
    auto entry = FindHandlerEntry<ConsoleEntry>(event.connection);
    if (!entry || !entry->handler)
        return;
    const std::string argumentType = event.Text("/params/args/0/type");
    const json::JsonValue value = event.document.GetValueByPointer("/params/args/0/value");
    double number = 0;
    std::int64_t integer = 0;
    std::string text;
    bool flag = false;
    if (argumentType == "string") {
        text = value.GetString();
    } else if (argumentType == "number") {
        // A number is handed over in both forms, so the handler can pick the one it needs.
        number = value.GetDouble();
        integer = value.GetInt64();
    } else if (argumentType == "boolean") {
        flag = value.GetBool();
    }
    // Values that don't belong to the argument's type keep their defaults; an "object" argument
    // comes with its type name, zeros, an empty text and false.
    entry->handler(event.Text("/params/type"), argumentType, number, integer, text, flag, entry->tag);
}

constexpr EventRoute kRoutes[] = {
    {"Runtime.consoleAPICalled", OnConsoleApiCalled, HasConsoleHandler},
};

}  // namespace

std::span<const EventRoute> ConsoleEventRoutes()
{
    return kRoutes;
}

}  // namespace korvex::devtools
