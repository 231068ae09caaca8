/*
 * Turns a number in an answer into time text, or gives empty text.
 */
#include "app/ServiceTime.h"

#include "app/TimestampFormatter.h"
#include "json/scriptjson/ScriptJson.h"

namespace korvex::app {

std::string ServiceTimeText(json::ScriptJson& answer, std::string_view path)
{
    if (answer.TypeOf(path) != json::ScriptJson::kKindNumber)
        return {};
    // Three appended zeros multiply a whole number by 1000.
    return TimestampFormatter(answer.GetObject(path).ToJson() + "000");
}

}  // namespace korvex::app
