/*
 * Fetches the bytes of images shown in the page, by one of three routes. An image or background
 * address is decoded in place when it is a base64 data URL, and otherwise its content is requested
 * from the browser by frame and absolute address. A canvas element is exported directly, and an
 * image can be drawn onto a new canvas and exported from there. In each route a failure ends in
 * empty bytes.
 */
#include "devtools/elements/ElementImages.h"

#include "devtools/cdp/ConnectionLists.h"
#include "devtools/elements/DataUrl.h"
#include "devtools/elements/ElementScript.h"
#include "platform/core/Utf8Text.h"
#include "platform/core/Pause.h"
#include "platform/core/Base64.h"

#include <optional>

namespace korvex::devtools {

namespace {

// A width or height of 0 counts as not given, because 0 is falsy in JavaScript: sizes 0 and 50
// take the image's own width and a height of 50. The crossOrigin attribute asks for the image with
// CORS; a canvas that has drawn a foreign image without it refuses toDataURL.
constexpr std::string_view kCanvasScript =
    "function getBase64Image(canvas,format) {\r\n    var canvasformat=format?format:'image/png'\r\n"
    "    var dataURL = canvas.toDataURL(canvasformat);\r\n    return dataURL;\r\n} \r\n"
    "function convertImageToCanvas(image,width,height) {\r\nimage.setAttribute(\"crossOrigin\",'Anonymous')\r\n"
    "var canvas = document.createElement(\"canvas\");\r\ncanvas.width = width?width:image.width;\r\n"
    "canvas.height = height?height:image.height;\r\n"
    "canvas.getContext(\"2d\").drawImage(image, 0, 0,canvas.width,canvas.height);\r\n return canvas;\r\n}\r\n";

constexpr int kCanvasAttemptPauseMs = 100;

// The quotes are part of the result, since it is pasted into a script as a literal. Any format
// other than 1 means PNG.
std::string FormatText(int format)
{
    return format == 1 ? "\"image/jpeg\"" : "\"image/png\"";
}

// The address inside url("...") of a CSS background value; empty when there is none.
std::string BackgroundAddress(std::string_view value)
{
    constexpr std::string_view kOpen = "url(\"";
    const std::size_t start = value.find(kOpen);
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = value.find("\")", start + kOpen.size());
    if (end == std::string_view::npos)
        return {};
    // For url("a.png") the opening is 5 characters long and the closing quote is at 10, so 5
    // characters from position 5 are kept: a.png. With several background layers the first address
    // is taken.
    return std::string(value.substr(start + kOpen.size(), end - start - kOpen.size()));
}

// An empty key picks the first frame without a parent; otherwise the context key must match
// exactly. The pointer refers into the given list and lasts only while that list is unchanged.
const FrameRecord* ImageFrame(const FrameList& frames, std::string_view contextKey)
{
    for (const FrameRecord& frame : frames) {
        if (contextKey.empty() ? frame.parentKey.empty() : frame.contextKey == contextKey)
            return &frame;
    }
    return nullptr;
}

ImageBytes ResourceBytes(DevToolsPage& page, std::string_view address, std::string_view contextKey,
                         bool refreshFrames)
{
    // The local list is thrown away; the call is made to bring page.frames, read just below, up to
    // date.
    if (refreshFrames) {
        FrameList list;
        page.GetFrameList(list);
    }
    const FrameRecord* frame = ImageFrame(page.frames, contextKey);
    if (frame == nullptr)
        return {};
    // Copied before RunText, so nothing after that call relies on the pointer into page.frames.
    const std::string frameKey = frame->frameKey;
    // Assigning a link's href and reading it back resolves the address against the document's
    // base: "img/a.png" in a document under /shop/ ends in /shop/img/a.png. The browser looks
    // resources up by full address, and a background value can be relative.
    const std::string absolute = RunText(page,
                                         "function tamrik_zhuanhuanlujing(url){\r\n"
                                         "        var a = document.createElement('A');\r\n"
                                         "        a.href = url;\r\n        url = a.href;\r\n        return url;\r\n"
                                         "    };\r\ntamrik_zhuanhuanlujing(" +
                                             platform::JsStringLiteral(address) + ");",
                                         contextKey);
    if (absolute.empty())
        return {};
    bool isBase64 = false;
    const std::string content = GetResourceContent(page, frameKey, absolute, isBase64);
    if (content.empty())
        return {};
    // Content the browser sends as text, such as an SVG image, is taken byte for byte.
    if (!isBase64)
        return ImageBytes(content.begin(), content.end());
    std::optional<ImageBytes> bytes = platform::Base64Decode(content);
    return bytes ? std::move(*bytes) : ImageBytes{};
}

}  // namespace

ImageBytes GetElementImageBytes(DevToolsPage& page, bool fromBackground, std::string_view selector, int index,
                                std::string_view contextKey, bool refreshFrames)
{
    // The style property holds only the element's inline style, so a background set by a style
    // sheet gives an empty value and no bytes.
    const std::string value = RunText(
        page, ElementScript(page, selector, index, fromBackground ? ".style.backgroundImage" : ".src"), contextKey);
    const std::string address = fromBackground ? BackgroundAddress(value) : value;
    if (address.empty())
        return {};
    if (IsImageDataUrl(address))
        return ImageDataUrlBytes(address);
    return ResourceBytes(page, address, contextKey, refreshFrames);
}

ImageBytes GetCanvasImageBytes(DevToolsPage& page, int format, std::string_view selector, int index,
                               std::string_view contextKey)
{
    // A canvas that the browser has marked as holding foreign image data throws here, which ends
    // in empty bytes.
    return ImageDataUrlBytes(
        RunText(page, ElementScript(page, selector, index, ".toDataURL(" + FormatText(format) + ")"), contextKey));
}

std::string GetResourceContent(DevToolsPage& page, std::string_view frameKey, std::string_view url, bool& isBase64)
{
    // Reset first, so a failed call does not leave the caller with an old value.
    isBase64 = false;
    PageCommand command("Page.getResourceContent");
    json::JsonWriter& params = command.Params();
    params.Key("frameId");
    // The frame key is split again: its first part names the frame, and its session part, set
    // below, decides which session receives the command.
    params.String(platform::ValidUtf8(KeyFirstPart(frameKey)));
    params.Key("url");
    params.String(platform::ValidUtf8(url));
    command.SetSessionId(KeySessionPart(frameKey));
    json::JsonDocument reply;
    if (!ParseReply(page.RunCommand(command), reply))
        return {};
    isBase64 = BoolAt(reply, "/result/base64Encoded");
    return TextAt(reply, "/result/content");
}

ImageBytes GetImageBytesViaCanvas(DevToolsPage& page, int format, std::string_view selector, int index,
                                  std::string_view contextKey, int width, int height, int timeoutMs)
{
    // canvasnode is assigned without a declaration and so becomes a global, which lets the
    // separate read scripts below find it.
    const std::string script = std::string(kCanvasScript) + std::string(kXPathPrelude) +
                               "\r\n canvasnode=convertImageToCanvas(" + ElementRef(page.useXPath, selector, index) +
                               "," + std::to_string(width) + "," + std::to_string(height) + ");";
    // Without a fresh canvas the attempts would read the one an earlier call left behind.
    if (!RunAction(page, script, contextKey))
        return {};
    const std::string read = "canvasnode.toDataURL(" + FormatText(format) + ")";
    // A timeout of 1000 ms allows 10 attempts, each after a 100 ms pause; a timeout below 100 ms
    // allows none. The time the scripts take comes on top.
    for (int attempt = 0; attempt < timeoutMs / kCanvasAttemptPauseMs; ++attempt) {
        platform::Pause(kCanvasAttemptPauseMs);
        // A canvas with no area exports as "data:,", which is not an image data URL, so it counts
        // as a failed attempt.
        ImageBytes bytes = ImageDataUrlBytes(RunText(page, read, contextKey));
        if (!bytes.empty())
            return bytes;
    }
    return {};
}

}  // namespace korvex::devtools
