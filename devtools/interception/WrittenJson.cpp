/*
 * Gives a caller's function a new writer on a new buffer and returns the text it wrote.
 */
#include "devtools/interception/WrittenJson.h"

#include "json/jsondom/JsonStringBuffer.h"

namespace korvex::devtools {

std::string WrittenJson(const std::function<void(json::JsonWriter&)>& write)
{
    json::JsonStringBuffer buffer;
    json::JsonWriter writer;
    // The buffer comes first because the writer is created on its handle.
    buffer.Create();
    writer.Create(buffer.GetHandle());
    write(writer);
    return buffer.GetString();
}

}  // namespace korvex::devtools
