// Capture, raw commands, cookies and storage against a headless Chromium.
#include "devtools/commands/DevToolsCommands.h"
#include "platform/core/Base64.h"
#include "tests/devtools/commands/support/CommandsTestBed.h"
#include "tests/devtools/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace korvex::devtools::testing {
namespace {

// Zero by default, so a failed decode never equals a real viewport or clip size.
struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size in a PNG's header chunk; zeros for anything that is not a PNG.
ImageSize PngSize(const std::string& base64)
{
    const auto bytes = platform::Base64Decode(base64).value_or(std::vector<std::uint8_t>{});
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4). The length is tested first because the comparison and the reads below go up to byte 23
    // unchecked.
    if (bytes.size() < 24 || !std::equal(std::begin(signature), std::end(signature), bytes.begin()))
        return {};
    // PNG numbers are big-endian. Bytes 00 00 03 20 give 3 * 256 + 32 = 800. The bytes are widened
    // to unsigned before the shift, so a high first byte cannot overflow a signed int.
    const auto word = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
    };
    return {word(16), word(20)};
}

// Quoted-printable decoded (MHTML parts are written so).
std::string QuotedPrintableDecoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            decoded += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            // An equals sign at the end of a line is a soft break and adds nothing to the text.
            // The step of 2 plus the loop's own step passes all three characters. With the sign as
            // the last character, the comparison starts at the end of the text, which is allowed
            // and simply does not match.
            i += 2;
        } else if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // One escape gives one byte, not one character: =E6=88=AA becomes the three UTF-8
            // bytes of 截.
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // An equals sign without two hex digits after it is kept as it stands, so malformed
            // input loses no text.
            decoded += '=';
        }
    }
    return decoded;
}

TEST(Capture, ScreenshotsPdfAndSnapshotOfThePage)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(tab.Load("/input.html"));
    DevToolsPage& page = tab.Page();
    // The comma expression ends in 'added', which gives the assertion a known value to compare.
    // The paragraph is the text searched for in the snapshot below.
    ASSERT_EQ(tab.Text("document.body.insertAdjacentHTML('afterbegin', '<p>截图文字</p>'), 'added'"), "added");
    // The expected size is asked of the page rather than fixed, so the test does not depend on the
    // browser's window size. It does need one CSS pixel to be one image pixel.
    const ImageSize viewport{static_cast<std::uint32_t>(std::stoul(tab.Text("innerWidth"))),
                             static_cast<std::uint32_t>(std::stoul(tab.Text("innerHeight")))};
    EXPECT_EQ(PngSize(CaptureScreenshot(page)), viewport);
    // The clip's scale multiplies the image size: 30 by 40 at scale 2 gives 60 by 80. Its
    // position, 10 and 20, does not count.
    EXPECT_EQ(PngSize(CaptureScreenshot(page, {.clip = CaptureClip{10, 20, 30, 40, 2}})), (ImageSize{60, 80}));
    const auto jpeg = platform::Base64Decode(CaptureScreenshot(page, {.format = ImageFormat::Jpeg, .quality = 50}));
    ASSERT_TRUE(jpeg && jpeg->size() > 3);
    // Every JPEG starts with the bytes FF D8, so this shows that the format option took effect.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);

    const std::vector<std::uint8_t> pdf = PrintToPdf(page, {.printBackground = true});
    // Must stop the test on a short result, since the next line reads four bytes from the start.
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");

    const std::string snapshot = CaptureSnapshot(page);
    // A search backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(snapshot.rfind("From: <Saved by Blink>", 0), 0u);
    // The snapshot holds non-ASCII text as escapes and may break lines inside it, so it can only
    // be searched once decoded.
    EXPECT_NE(QuotedPrintableDecoded(snapshot).find("截图文字"), std::string::npos);
}

TEST(Capture, AHiddenTabIsCapturedWithoutWaiting)
{
    Tab hidden;
    ASSERT_TRUE(hidden.Opened());
    ASSERT_TRUE(hidden.Load("/plain.html"));
    ASSERT_TRUE(BringToFront(hidden.Page()));
    ASSERT_GT(PngSize(CaptureScreenshot(hidden.Page())).width, 0u) << "painted while visible";
    Tab front;
    ASSERT_TRUE(front.Opened());
    ASSERT_TRUE(BringToFront(front.Page()));
    // The page may learn of the switch after the command has returned. Without this wait the
    // capture could run on a tab that is still visible and prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return hidden.Text("document.visibilityState") == "hidden"; }));
    EXPECT_GT(PngSize(CaptureScreenshot(hidden.Page())).width, 0u);
    // A capture of a hidden tab may hang in the browser: the capture brings its tab to the front.
    EXPECT_TRUE(WaitUntil([&] { return hidden.Text("document.visibilityState") == "visible"; }));
    EXPECT_EQ(front.Text("document.visibilityState"), "hidden");
}

TEST(RawCommands, AReplyComesBackAsTextAndNoCommandIsSentForNonsense)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    const std::string reply = SendRawCommand(tab.Page(), R"({"method":"Browser.getVersion"})");
    EXPECT_NE(reply.find("\"protocolVersion\""), std::string::npos) << reply;
    // An unknown method is still a well-formed command, so it is sent and the browser's error
    // reply comes back as text. The bare name on the next line is not JSON and gives an empty
    // string.
    EXPECT_NE(SendRawCommand(tab.Page(), R"({"method":"No.suchMethod"})").find("\"error\""), std::string::npos);
    EXPECT_EQ(SendRawCommand(tab.Page(), "Browser.getVersion"), "");
    EXPECT_TRUE(PostRawCommand(tab.Page(), R"({"method":"Runtime.evaluate","params":{"expression":"window.__posted = 1"}})"));
    // Posting returns no reply, so the effect has to be looked for in the page.
    EXPECT_TRUE(WaitUntil([&] { return tab.Text("window.__posted") == "1"; }));
}

TEST(Cookies, SetReadAndDeleted)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    // The counts below are exact, so the test must start without cookies.
    ASSERT_TRUE(ClearCookies(page));
    const std::string url = CommandsBed().Url("/");
    // The browser caps a cookie's life at 400 days; a month is kept as given.
    const double expires = static_cast<double>(std::time(nullptr) + 30 * 86400);
    ASSERT_TRUE(SetCookie(page, {.name = "first", .value = "one 1", .url = url, .path = "/", .expires = expires,
                                 .httpOnly = true}));
    ASSERT_TRUE(SetCookie(page, {.name = "second", .value = "two", .domain = "127.0.0.1", .path = "/"}));
    EXPECT_FALSE(SetCookie(page, {.name = "bad;name", .value = "x", .url = url})) << "the browser refuses it";

    std::vector<Cookie> cookies;
    ASSERT_EQ(GetCookies(page, cookies, url), 2);
    // Looked up by name, as the order of the returned cookies is not relied on.
    const auto first = std::find_if(cookies.begin(), cookies.end(), [](const Cookie& c) { return c.name == "first"; });
    ASSERT_NE(first, cookies.end());
    EXPECT_EQ(first->value, "one 1");
    EXPECT_EQ(first->domain, "127.0.0.1");
    EXPECT_EQ(first->path, "/");
    EXPECT_NEAR(first->expires, expires, 1);
    // The size is that of name and value together: "first" is 5 and "one 1" is 5.
    EXPECT_EQ(first->size, 10);
    EXPECT_TRUE(first->httpOnly);
    EXPECT_FALSE(first->secure);
    EXPECT_FALSE(first->session);

    ASSERT_TRUE(DeleteCookies(page, "second", "127.0.0.1"));
    // Without a URL the cookies are not narrowed to one page, so this also shows that deleting
    // "second" left "first" in place.
    ASSERT_EQ(GetCookies(page, cookies), 1);
    EXPECT_EQ(cookies[0].name, "first");
    ASSERT_TRUE(DeleteCookiesOfUrl(page, url));
    EXPECT_EQ(GetCookies(page, cookies), 0);
    // An empty URL is refused, not taken to mean every cookie.
    EXPECT_FALSE(DeleteCookiesOfUrl(page, ""));

    // The list is empty by now, so a cookie is set to give the clearing something to remove.
    ASSERT_TRUE(SetCookie(page, {.name = "third", .value = "3", .url = url}));
    ASSERT_TRUE(ClearCookies(page));
    EXPECT_EQ(GetCookies(page, cookies), 0);
}

TEST(DomStorage, ItemsAreSetReadRemovedAndClearedAsThePageSeesThem)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(tab.Load("/plain.html"));
    DevToolsPage& page = tab.Page();
    const std::string origin = CommandsBed().Url("");
    // Both areas go through the same steps. The flag picks the area for the commands and the name
    // picks it for the page's script, so the two must agree.
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "localStorage" : "sessionStorage");
        const std::string storage = local ? "localStorage" : "sessionStorage";
        const StorageArea area{origin, local};
        ASSERT_TRUE(SetDomStorageItem(page, area, "key 1", "值 \"one\""));
        ASSERT_TRUE(SetDomStorageItem(page, area, "key 2", "two"));
        EXPECT_EQ(tab.Text(storage + ".getItem('key 1')"), "值 \"one\"");
        std::vector<std::pair<std::string, std::string>> items;
        ASSERT_TRUE(GetDomStorageItems(page, area, items));
        // Sorted because the order in which the items come back is not relied on.
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"key 1", "值 \"one\""}, {"key 2", "two"}}));
        ASSERT_TRUE(RemoveDomStorageItem(page, area, "key 1"));
        // The page's getItem gives null for a missing key, and the tab reports that as the text
        // "null".
        EXPECT_EQ(tab.Text(storage + ".getItem('key 1')"), "null");
        ASSERT_TRUE(ClearDomStorage(page, area));
        EXPECT_EQ(tab.Text(storage + ".length"), "0");
    }
}

// What the fill page stored in its origin, as the page reads it.
constexpr const char* kStoredProbe =
    "(async () => [document.cookie, localStorage.length, (await indexedDB.databases()).length, "
    "(await caches.keys()).length].join('|'))()";

TEST(BrowsingData, TheOriginsDataIsGoneAndAnotherOriginsKept)
{
    Tab cleared;
    Tab kept;
    ASSERT_TRUE(cleared.Opened() && kept.Opened());
    ASSERT_TRUE(cleared.Load("/fill.html"));
    // The page fills its storage asynchronously. Probing before the flag is set could count stores
    // that are not there yet.
    ASSERT_TRUE(WaitUntil([&] { return cleared.Text("window.__filled") == "true"; }));
    ASSERT_TRUE(kept.Page().Navigate(CommandsBed().CrossSiteUrl("/fill.html")));
    ASSERT_TRUE(WaitUntil([&] { return kept.Text("window.__filled") == "true"; }));
    // Reads as the cookie text, then one localStorage item, one database and one cache. After
    // clearing, the same probe gives an empty cookie text and three zeros.
    ASSERT_EQ(cleared.Text(kStoredProbe), "kept=1|1|1|1");
    ASSERT_EQ(kept.Text(kStoredProbe), "kept=1|1|1|1");

    // The URL carries a path and a query, yet the data of its whole origin goes.
    ASSERT_TRUE(ClearBrowsingData(cleared.Page(), true, CommandsBed().Url("/fill.html?any")));
    EXPECT_EQ(cleared.Text(kStoredProbe), "|0|0|0");
    EXPECT_EQ(kept.Text(kStoredProbe), "kept=1|1|1|1");
}

}  // namespace
}  // namespace korvex::devtools::testing
