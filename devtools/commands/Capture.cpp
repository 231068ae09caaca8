/*
 * Takes screenshots, PDFs and MHTML snapshots by building one page command, running it and picking
 * the text at "/result/data" out of the reply. Optional parameters are written only when they hold
 * something, which leaves the rest to the browser's defaults. Failures are not told apart: callers
 * get an empty string or an empty vector.
 */
#include "devtools/commands/Capture.h"

#include "devtools/page/DevToolsPage.h"
#include "platform/core/Base64.h"

namespace korvex::devtools {

namespace {

std::string ResultText(DevToolsPage& page, PageCommand& command, std::string_view pointer)
{
    json::JsonDocument reply;
    return ParseReply(page.RunCommand(command), reply) ? TextAt(reply, pointer) : std::string();
}

// False is left out rather than sent, so a flag can switch something on but cannot override a
// browser default of true.
void FlagIfSet(json::JsonWriter& w, std::string_view name, bool value)
{
    if (value) {
        w.Key(name);
        w.Bool(true);
    }
}

void TextIfGiven(json::JsonWriter& w, std::string_view name, const std::string& value)
{
    if (!value.empty()) {
        w.Key(name);
        w.String(value);
    }
}

// Zero, negative and tiny values are all left out. A margin of 0 therefore gets the browser's
// default margin, while 0.001 is above the limit and is sent.
void NumberIfGiven(json::JsonWriter& w, std::string_view name, double value)
{
    if (value > 1e-7) {
        w.Key(name);
        w.Double(value);
    }
}

}  // namespace

std::string CaptureScreenshot(DevToolsPage& page, const ScreenshotOptions& options)
{
    PageCommand front("Page.bringToFront");
    // When the tab cannot be brought to the front, no capture is sent.
    if (!ReplySucceeded(page.RunCommand(front)))
        return {};
    PageCommand command("Page.captureScreenshot");
    json::JsonWriter& w = command.Params();
    if (options.clip) {
        w.Key("clip");
        w.StartObject();
        w.Key("x");
        w.Int(options.clip->x);
        w.Key("y");
        w.Int(options.clip->y);
        w.Key("width");
        w.Int(options.clip->width);
        w.Key("height");
        w.Int(options.clip->height);
        w.Key("scale");
        // Only an exact 0 is replaced; 0.5, for example, is sent as it is.
        w.Double(options.clip->scale == 0 ? 1 : options.clip->scale);
        w.EndObject();
    }
    // PNG needs no parameter, being the browser's default format. Quality is looked at only for
    // JPEG, and its upper limit is not checked here.
    if (options.format == ImageFormat::Jpeg) {
        w.Key("format");
        w.String("jpeg");
        if (options.quality > 0) {
            w.Key("quality");
            w.Int(options.quality);
        }
    }
    FlagIfSet(w, "captureBeyondViewport", options.captureBeyondViewport);
    return ResultText(page, command, "/result/data");
}

std::vector<std::uint8_t> PrintToPdf(DevToolsPage& page, const PdfOptions& options)
{
    PageCommand command("Page.printToPDF");
    json::JsonWriter& w = command.Params();
    FlagIfSet(w, "displayHeaderFooter", options.displayHeaderFooter);
    TextIfGiven(w, "headerTemplate", options.headerTemplate);
    TextIfGiven(w, "footerTemplate", options.footerTemplate);
    FlagIfSet(w, "ignoreInvalidPageRanges", options.ignoreInvalidPageRanges);
    FlagIfSet(w, "landscape", options.landscape);
    NumberIfGiven(w, "marginTop", options.marginTop);
    NumberIfGiven(w, "marginBottom", options.marginBottom);
    NumberIfGiven(w, "marginLeft", options.marginLeft);
    NumberIfGiven(w, "marginRight", options.marginRight);
    TextIfGiven(w, "pageRanges", options.pageRanges);
    NumberIfGiven(w, "paperHeight", options.paperHeight);
    NumberIfGiven(w, "paperWidth", options.paperWidth);
    FlagIfSet(w, "preferCSSPageSize", options.preferCSSPageSize);
    FlagIfSet(w, "printBackground", options.printBackground);
    NumberIfGiven(w, "scale", options.scale);
    // The PDF arrives as base64 text. Text that does not decode becomes an empty vector, the same
    // result as a failed call.
    return platform::Base64Decode(ResultText(page, command, "/result/data")).value_or(std::vector<std::uint8_t>{});
}

std::string CaptureSnapshot(DevToolsPage& page)
{
    PageCommand command("Page.captureSnapshot");
    return ResultText(page, command, "/result/data");
}

}  // namespace korvex::devtools
