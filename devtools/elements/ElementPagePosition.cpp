#include "devtools/cdp/ConnectionLists.h"
#include "devtools/elements/ElementGeometry.h"
#include "devtools/elements/ElementScript.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvex::devtools {

namespace {

// Keeps the frame's last offset message and settles tamrikzuobiao666wait when one arrives. Added
// once per frame as a listener, so the page's own window.onmessage stays in place; every call
// resets the stored offset.
constexpr std::string_view kListenerScript =
    "var tamrikzuobiao666xy=\"-1,-1\";\r\n"
    "var tamrikzuobiao666arrived=null;\r\n"
    "var tamrikzuobiao666wait=new Promise(function(done){tamrikzuobiao666arrived=done;});\r\n"
    "if(!window.tamrikzuobiao666listener){\r\n"
    "window.tamrikzuobiao666listener=function(e){\r\n"
    "if(typeof e.data==\"string\"&&/^-?\\d+,-?\\d+,tamrik$/.test(e.data)){\r\n"
    "tamrikzuobiao666xy=e.data;tamrikzuobiao666arrived();}\r\n"
    "};\r\n"
    "window.addEventListener(\"message\",window.tamrikzuobiao666listener);\r\n"
    "}";

// Posts the k-th iframe its own rounded left and top inside this frame.
std::string PostOffsetScript(int k)
{
    const std::string frame = "document.querySelectorAll('iframe')[" + std::to_string(k) + "]";
    return "function taptap95564(){\r\nvar n = " + frame +
           ".getBoundingClientRect();\r\nvar x = n.left ;\r\nvar y = n.top ;\r\n"
           "x=Math.round(x);\r\ny=Math.round(y);\r\nreturn x+\",\"+y+\",tamrik\";\r\n}\r\n" +
           frame + ".contentWindow.postMessage(taptap95564(), '*');";
}

// The token and the stored offset of the top frame, which receives no offset.
constexpr std::string_view kReadOffsetScript = "tamrikzuobiao666+','+tamrikzuobiao666xy;";

// The same for an inner frame once its offset message has arrived (the browser delivers it after
// the post, asynchronously), or after five seconds without one.
constexpr std::string_view kAwaitOffsetScript =
    "Promise.race([tamrikzuobiao666wait,new Promise(function(done){setTimeout(done,5000);})])"
    ".then(function(){return tamrikzuobiao666+','+tamrikzuobiao666xy;});";

std::optional<int> IntegerOf(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool HasFrameContext(std::string_view contextKey)
{
    const std::optional<std::int64_t> id = ContextIdOf(contextKey);
    return id && *id >= 1;
}

// The current time in milliseconds since 1970, as exactly 13 digits.
std::string MakeToken()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string token = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    token.resize(13, '0');
    return token;
}

const FrameRecord* FrameWithContext(const FrameList& frames, std::string_view contextKey)
{
    for (const FrameRecord& frame : frames) {
        if (frame.contextKey == contextKey)
            return &frame;
    }
    return nullptr;
}

const FrameRecord* FrameWithKey(const FrameList& frames, std::string_view frameKey)
{
    for (const FrameRecord& frame : frames) {
        if (frame.frameKey == frameKey)
            return &frame;
    }
    return nullptr;
}

// The frame of `contextKey` and its ancestors up to the top frame, innermost first.
std::vector<const FrameRecord*> FrameChain(const FrameList& frames, std::string_view contextKey)
{
    std::vector<const FrameRecord*> chain;
    for (const FrameRecord* frame = FrameWithContext(frames, contextKey);
         frame != nullptr && chain.size() < frames.size(); frame = FrameWithKey(frames, frame->parentKey)) {
        chain.push_back(frame);
        if (frame->parentKey.empty())
            break;
    }
    return chain;
}

// The offset in "token,x,y,tamrik" when it carries this call's token.
std::optional<std::pair<int, int>> OffsetOf(std::string_view text, std::string_view token)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 4 || parts[0] != token)
        return std::nullopt;
    const std::optional<int> x = IntegerOf(parts[1]);
    const std::optional<int> y = IntegerOf(parts[2]);
    if (!x || !y)
        return std::nullopt;
    return std::pair{*x, *y};
}

void PostOffsetsToInnerFrames(DevToolsPage& page, const std::string& token)
{
    for (const FrameRecord& frame : page.frames) {
        if (!HasFrameContext(frame.contextKey) || RunText(page, "tamrikzuobiao666", frame.contextKey) != token)
            continue;
        const int count = RunInt(page, "document.querySelectorAll('iframe').length", frame.contextKey);
        for (int k = 0; k < count; ++k)
            page.Evaluate(PostOffsetScript(k), frame.contextKey);
    }
}

}  // namespace

ElementPoint GetElementPagePosition(DevToolsPage& page, std::string_view selector, int index,
                                    std::string_view contextKey, bool refreshFrames)
{
    if (!HasFrameContext(contextKey))
        return GetElementPosition(page, selector, index);
    if (refreshFrames) {
        FrameList list;
        page.GetFrameList(list);
    }
    ElementPoint position = GetElementPosition(page, selector, index, contextKey);
    if (position.x == -1.0 || position.y == -1.0)
        return position;

    const std::string token = MakeToken();
    const std::string listener = "var tamrikzuobiao666=\"" + token + "\";\r\n" + std::string(kListenerScript);
    // The chain points into page.frames, which nothing below changes.
    const std::vector<const FrameRecord*> chain = FrameChain(page.frames, contextKey);
    for (const FrameRecord* frame : chain) {
        if (HasFrameContext(frame->contextKey))
            page.Evaluate(listener, frame->contextKey);
    }
    PostOffsetsToInnerFrames(page, token);
    for (const FrameRecord* frame : chain) {
        if (!HasFrameContext(frame->contextKey))
            continue;
        const std::string script(frame->parentKey.empty() ? kReadOffsetScript : kAwaitOffsetScript);
        if (const auto offset = OffsetOf(RunText(page, script, frame->contextKey), token)) {
            position.x += offset->first;
            position.y += offset->second;
        }
    }
    return position;
}

}  // namespace korvex::devtools
