#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::devtools {

class DevToolsPage;

// Pictures and documents of what the page shows.

struct CaptureClip {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale = 1;  // 0 counts as 1
};

enum class ImageFormat { Png, Jpeg };

struct ScreenshotOptions {
    std::optional<CaptureClip> clip{};
    ImageFormat format = ImageFormat::Png;
    int quality = 0;  // JPEG only; sent when above 0
    bool captureBeyondViewport = false;
};

// The page (or the clip of it) as an image, base64 text as the browser gives it; empty on failure.
// The tab is brought to the front first: the browser does not paint a hidden tab, and a capture of
// one would wait until the call times out.
std::string CaptureScreenshot(DevToolsPage& page, const ScreenshotOptions& options = {});

// Every parameter of "Page.printToPDF"; a flag is sent when set, a text when not empty, a number
// when above 1e-7.
struct PdfOptions {
    bool displayHeaderFooter = false;
    std::string headerTemplate{};
    std::string footerTemplate{};
    bool ignoreInvalidPageRanges = false;
    bool landscape = false;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;
    std::string pageRanges{};
    double paperHeight = 0;
    double paperWidth = 0;
    bool preferCSSPageSize = false;
    bool printBackground = false;
    double scale = 0;
};

// The page printed as PDF bytes; empty on failure.
std::vector<std::uint8_t> PrintToPdf(DevToolsPage& page, const PdfOptions& options = {});

// The page and its resources as one MHTML document (UTF-8 text, as the browser gives it); empty on
// failure.
std::string CaptureSnapshot(DevToolsPage& page);

}  // namespace korvex::devtools
