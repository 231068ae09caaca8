// The JSON DOM: both parse forms agree; what parses is written, read back and written again to the
// same text; pointers are followed and created without harm.
#include "json/jsondom/JsonDom.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

using namespace korvex::json;

namespace {

std::string Written(const JsonValue& value)
{
    JsonStringBuffer buffer;
    buffer.Create();
    JsonWriter writer;
    writer.Create(buffer.GetHandle());
    if (!value.Accept(writer.GetHandle()))
        return {};
    return buffer.GetString();
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string pointer = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRemainingBytesAsString();

    JsonDocument parsed;
    const bool ok = parsed.Parse(text);
    JsonDocument inPlace;
    Check(inPlace.ParseInsitu(text) == ok);
    Check(inPlace.GetParseError() == parsed.GetParseError());
    Check(!ok || inPlace.GetErrorOffset() == parsed.GetErrorOffset());
    if (!ok)
        return 0;

    const std::string first = Written(parsed);
    Check(!first.empty());
    JsonDocument again;
    Check(again.Parse(first));
    Check(Written(again) == first);

    parsed.GetValueByPointer(pointer);
    const JsonValue created = parsed.CreateValueByPointer(pointer);
    // "-" creates a new last element, which the same pointer does not name afterwards.
    if (created.HasHandle() && pointer.find("/-") == std::string::npos)
        Check(parsed.GetValueByPointer(pointer).HasHandle());
    return 0;
}
