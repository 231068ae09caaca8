// Escaping a command to ASCII: a JSON string written from any text and then escaped reads back, with
// an independent JSON reader (RapidJSON's own), as the same text (ill-formed UTF-8 as U+FFFD).
#include "devtools/cdp/EscapeNonAscii.h"
#include "json/jsondom/JsonDom.h"
#include "platform/core/Utf8Text.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <string>

using namespace korvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    json::JsonStringBuffer buffer;
    buffer.Create();
    json::JsonWriter writer;
    writer.Create(buffer.GetHandle());
    writer.StartArray();
    if (!writer.String(text))
        return 0;
    writer.EndArray();
    const std::string escaped = devtools::EscapeNonAscii(buffer.GetString());
    for (const char c : escaped)
        if (static_cast<unsigned char>(c) > 0x7F)
            std::abort();
    rapidjson::Document read;
    read.Parse(escaped.c_str(), escaped.size());
    if (read.HasParseError() || !read.IsArray() || read.Size() != 1 || !read[0].IsString())
        std::abort();
    const std::string decoded(read[0].GetString(), read[0].GetStringLength());
    // What the writer wrote, read without validation: ill-formed UTF-8 in it stays as it is, and
    // the escaping stands U+FFFD for it.
    rapidjson::Document original;
    original.Parse(buffer.GetString().c_str(), buffer.GetString().size());
    if (original.HasParseError() ||
        decoded != platform::ValidUtf8(std::string(original[0].GetString(), original[0].GetStringLength())))
        std::abort();
    return 0;
}
