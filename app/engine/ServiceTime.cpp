/*
 * Turns a creation time in seconds into display text by handing its digits to TimestampFormatter
 * as milliseconds.
 */
#include "app/engine/ServiceTime.h"

#include "app/engine/ServicePage.h"
#include "app/engine/TimestampFormatter.h"

namespace korvex::engine {

std::string ServiceTimeText(ServicePage& answer, std::string_view pointer)
{
    if (answer.Kind(pointer) != json::ScriptJson::kKindNumber)
        return {};
    // Three zeros multiply by 1000 without arithmetic: 1700000000 becomes 1700000000000, whose 13
    // characters select the formatter's millisecond reading.
    return TimestampFormatter(answer.Exact(pointer) + "000");
}

}  // namespace korvex::engine
