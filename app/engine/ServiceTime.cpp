#include "app/engine/ServiceTime.h"

#include "app/engine/TimestampFormatter.h"
#include "json/scriptjson/ScriptJson.h"

namespace korvex::engine {

std::string ServiceTimeText(json::ScriptJson& answer, std::string_view path)
{
    if (answer.TypeOf(path) != json::ScriptJson::kKindNumber)
        return {};
    return TimestampFormatter(answer.GetObject(path).ToJson() + "000");
}

}  // namespace korvex::engine
