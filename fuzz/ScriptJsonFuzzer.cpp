// The script-engine document: any text is loaded or refused, and reading paths of what loaded
// gives texts or nothing, never a crash.
#include "json/scriptjson/ScriptJson.h"

#include <string>
#include <vector>

using namespace korvex::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScriptJson document;
    if (!document.Load(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (const char* path : {"a", "a.b", "a[0]", "result.cursor", "data[0].cid", "0", "a.b.c[1].d"}) {
        document.GetText(path);
        document.GetText(path, true);
        document.Count(path);
    }
    std::vector<std::string> names;
    document.MemberNames(names, "");
    document.ToJson();
    return 0;
}
