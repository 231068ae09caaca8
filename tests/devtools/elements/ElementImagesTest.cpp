/*
 * Checks in a real browser page that image bytes come back unchanged from img addresses and CSS
 * backgrounds, and that pictures read through a canvas have the requested format and size. The
 * tests open a fixture page through OpenedPage and pass its page object, with a selector, to the
 * function under test. Tests that read #pic wait for it first, because its bytes are there only
 * once the browser has loaded it. The selector mode is state of the page object, so switching it
 * affects the later calls of the same test.
 */
#include "devtools/elements/ElementImages.h"
#include "devtools/elements/ElementTexts.h"
#include "tests/devtools/elements/support/ElementFixtures.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

using testing::ElementFixtures;
using testing::InBothSelectorModes;
using testing::OpenedPage;
using testing::WaitUntil;

class ElementImagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ElementFixtures::Ready()); }
};

// Asking for more than 24 bytes also covers PngSize, which reads up to byte 23 without a check of
// its own; the tests therefore assert IsPng before they ask for the size.
bool IsPng(const ImageBytes& bytes)
{
    return bytes.size() > 24 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

bool IsJpeg(const ImageBytes& bytes)
{
    return bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const ImageBytes& bytes)
{
    // PNG stores numbers highest byte first: the bytes 0, 0, 0, 4 give 0<<24 | 0<<16 | 0<<8 | 4 =
    // 4.
    const auto read = [&](std::size_t at) {
        return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    // An 8-byte signature and 8 bytes of chunk length and type come first, so the width starts at
    // 16 and the height at 20.
    return {read(16), read(20)};
}

TEST_F(ElementImagesTest, ImageBytesFromSourcesAndBackgrounds)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();
    ASSERT_TRUE(WaitUntil([&] { return IsImageComplete(page, "#pic"); }));
    const ImageBytes& pixel = ElementFixtures::PixelPng();

    InBothSelectorModes(page, [&](bool css) {
        const auto at = [css](const std::string& id) { return css ? "#" + id : "//*[@id='" + id + "']"; };
        // Data URLs are decoded in place, other addresses read from the frame's resources.
        EXPECT_EQ(GetElementImageBytes(page, false, at("inline")), pixel);
        EXPECT_EQ(GetElementImageBytes(page, true, at("inlinebg")), pixel);
        EXPECT_EQ(GetElementImageBytes(page, false, at("pic"), 0, {}, true), pixel);
        EXPECT_EQ(GetElementImageBytes(page, true, at("bg"), 0, {}, true), pixel);
        // No address, no background, no element.
        EXPECT_TRUE(GetElementImageBytes(page, false, at("nosrc"), 0, {}, true).empty());
        EXPECT_TRUE(GetElementImageBytes(page, true, at("target"), 0, {}, true).empty());
        EXPECT_TRUE(GetElementImageBytes(page, false, at("missing"), 0, {}, true).empty());
    });
}

TEST_F(ElementImagesTest, ResourceContent)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();
    ASSERT_TRUE(WaitUntil([&] { return IsImageComplete(page, "#pic"); }));
    FrameList frames;
    // Fatal on failure, because front() of an empty list would be undefined.
    ASSERT_GE(page.GetFrameList(frames), 1);
    const std::string frameKey = frames.front().frameKey;

    bool isBase64 = false;
    EXPECT_FALSE(GetResourceContent(page, frameKey, ElementFixtures::Url("/pixel.png"), isBase64).empty());
    EXPECT_TRUE(isBase64);
    // The flag is still true from the read above, so finding it false afterwards shows that a
    // failed read resets it.
    EXPECT_EQ(GetResourceContent(page, frameKey, ElementFixtures::Url("/unknown.png"), isBase64), "");
    EXPECT_FALSE(isBase64);
    EXPECT_EQ(GetResourceContent(page, "NOFRAME+-*/", ElementFixtures::Url("/pixel.png"), isBase64), "");
}

TEST_F(ElementImagesTest, CanvasPictures)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();

    const ImageBytes png = GetCanvasImageBytes(page, 0, "#canvas");
    ASSERT_TRUE(IsPng(png));
    EXPECT_EQ(PngSize(png), std::make_pair(4, 3));
    EXPECT_TRUE(IsJpeg(GetCanvasImageBytes(page, 1, "#canvas")));
    UseCssSelectors(page, false);
    // Format 2 is expected to give a PNG, as 0 does; 1 gives a JPEG.
    EXPECT_TRUE(IsPng(GetCanvasImageBytes(page, 2, "//canvas")));
    EXPECT_TRUE(GetCanvasImageBytes(page, 0, "//img").empty());  // an image has no toDataURL
    UseCssSelectors(page, true);
    EXPECT_TRUE(GetCanvasImageBytes(page, 0, "#missing").empty());
}

TEST_F(ElementImagesTest, ImagesDrawnOntoACanvas)
{
    OpenedPage opened(ElementFixtures::Url("/elements.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();
    ASSERT_TRUE(WaitUntil([&] { return IsImageComplete(page, "#pic"); }));

    // Small pictures count too: a 2x1 image gives a data URL far shorter than 1000 characters.
    const ImageBytes own = GetImageBytesViaCanvas(page, 0, "#pic");
    ASSERT_TRUE(IsPng(own));
    EXPECT_EQ(PngSize(own), std::make_pair(2, 1));
    // Width 5 and height 7 replace the picture's own 2x1, and its proportions are not kept.
    const ImageBytes scaled = GetImageBytesViaCanvas(page, 0, "#pic", 0, {}, 5, 7);
    ASSERT_TRUE(IsPng(scaled));
    EXPECT_EQ(PngSize(scaled), std::make_pair(5, 7));
    UseCssSelectors(page, false);
    EXPECT_TRUE(IsJpeg(GetImageBytesViaCanvas(page, 1, "//img[@id='inline']")));
    // A missing element leaves no picture of an earlier call behind.
    EXPECT_TRUE(GetImageBytesViaCanvas(page, 0, "//nothing").empty());
}

// The reads expected for a timeout are its full 100 ms steps: 250 gives 2, 500 gives 5, 99 gives
// 0.
struct AttemptCase {
    int timeoutMs;
    int attempts;
};

TEST_F(ElementImagesTest, CanvasAttemptsFollowTheTimeout)
{
    OpenedPage opened(ElementFixtures::Url("/canvas-count.html"));
    ASSERT_TRUE(opened.Ready());
    DevToolsPage& page = opened.Page();
    ASSERT_TRUE(WaitUntil([&] { return IsImageComplete(page, "#pic"); }));

    for (const AttemptCase c : {AttemptCase{250, 2}, AttemptCase{500, 5}, AttemptCase{99, 0}, AttemptCase{0, 0}}) {
        SCOPED_TRACE(c.timeoutMs);
        // The counter lives in the page and would add up over the cases: without the reset the 500
        // ms case would end at 2 + 5 = 7.
        ASSERT_TRUE(page.Evaluate("window.canvasReads=0"));
        // The page answers toDataURL with an empty picture, so no attempt succeeds and the call
        // uses up the attempts its timeout allows.
        EXPECT_TRUE(GetImageBytesViaCanvas(page, 0, "#pic", 0, {}, 0, 0, c.timeoutMs).empty());
        EvaluationResult result;
        ASSERT_TRUE(page.Evaluate("window.canvasReads", {}, &result));
        EXPECT_EQ(result.intValue, c.attempts);
    }
}

}  // namespace
}  // namespace korvex::devtools
