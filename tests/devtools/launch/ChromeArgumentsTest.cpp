/*
 * Checks the argument list built for starting Chrome as a whole vector, so order, missing items
 * and surplus items all count. A table drives one parameterized test: a case changes a fresh
 * LaunchOptions and names the complete list it must yield. The tests after it cover what the table
 * holds constant, namely the port, the profile folder, the extra arguments and the no-sandbox
 * flag.
 */
#include "devtools/launch/ChromeArguments.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvex::devtools {
namespace {

using Arguments = std::vector<std::string>;

// These strings must stay above kArgumentCases, which copies them while it is initialized; within
// one source file, globals are initialized from top to bottom. kPort and kProfile spell out the
// port and folder that the tests pass as literals, so a change to either side needs the other.
const std::string kPort = "--remote-debugging-port=9333";
const std::string kProfile = "--user-data-dir=/run/缓存数据/9333";
const std::string kCheck = "--no-default-browser-check";
const std::string kFirstRun = "--no-first-run";
const std::string kBlank = "about:blank";

struct ArgumentCase {
    const char* name;
    // Changes default options in place, so a case states just the fields it is about and the rest
    // keep their defaults.
    std::function<void(LaunchOptions&)> set;
    Arguments expected;
};

class ChromeArgumentsTable : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ChromeArgumentsTable, BuildsTheArgumentsInOrder)
{
    LaunchOptions options;
    GetParam().set(options);
    // The extra arguments are empty and no-sandbox is off here, so a difference from the Empty
    // case can come from the options alone.
    EXPECT_EQ(ChromeArguments(9333, "/run/缓存数据/9333", options, {}, false), GetParam().expected);
}

// The window cases pin down how zero is read. With windowX 0 and windowY 5 the position counts as
// half set and no switch appears, while windowX 99999 with windowY 5 gives --window-position=0,5.
// Negative coordinates pass through unchanged. A start page takes the place of about:blank at the
// end; one that begins with dashes gets a "--" before it, which ends switch parsing in Chrome, so
// "--kiosk" is taken as a page.
const ArgumentCase kArgumentCases[] = {
    {"Empty", [](LaunchOptions&) {}, {kPort, kProfile, kCheck, kFirstRun, kBlank}},
    {"ProxyServer", [](LaunchOptions& o) { o.proxyServer = "127.0.0.1:8080"; },
     {kPort, kProfile, "--proxy-server=127.0.0.1:8080", kCheck, kFirstRun, kBlank}},
    // A value with blanks and quotes stays one argument, unquoted.
    {"UserAgent", [](LaunchOptions& o) { o.userAgent = "Agent/1.0 (X11; \"q\")"; },
     {kPort, kProfile, "--user-agent=Agent/1.0 (X11; \"q\")", kCheck, kFirstRun, kBlank}},
    {"StartMaximized", [](LaunchOptions& o) { o.startMaximized = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--start-maximized", kBlank}},
    {"IgnoreCertificateErrors", [](LaunchOptions& o) { o.ignoreCertificateErrors = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--ignore-certificate-errors", kBlank}},
    {"KeepDefaultBrowserCheck", [](LaunchOptions& o) { o.keepDefaultBrowserCheck = 1; },
     {kPort, kProfile, kFirstRun, kBlank}},
    {"KeepFirstRun", [](LaunchOptions& o) { o.keepFirstRun = 1; }, {kPort, kProfile, kCheck, kBlank}},
    // Only 1 switches a flag; other values count as unset.
    {"FlagsOtherThanOne", [](LaunchOptions& o) { o.keepFirstRun = 2; o.incognito = 2; },
     {kPort, kProfile, kCheck, kFirstRun, kBlank}},
    {"NoReferrers", [](LaunchOptions& o) { o.noReferrers = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--no-referrers", kBlank}},
    {"Language", [](LaunchOptions& o) { o.language = "zh-CN"; },
     {kPort, kProfile, kCheck, kFirstRun, "--lang=zh-CN", kBlank}},
    {"DisableJava", [](LaunchOptions& o) { o.disableJava = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--disable-java", kBlank}},
    {"DisableImages", [](LaunchOptions& o) { o.disableImages = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--disable-images", "--blink-settings=imagesEnabled=false", kBlank}},
    {"DisablePlugins", [](LaunchOptions& o) { o.disablePlugins = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--disable-plugins", kBlank}},
    {"Incognito", [](LaunchOptions& o) { o.incognito = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--incognito", kBlank}},
    {"DisableJavascript", [](LaunchOptions& o) { o.disableJavascript = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--disable-javascript", kBlank}},
    {"DisableWebSecurity", [](LaunchOptions& o) { o.disableWebSecurity = 1; },
     {kPort, kProfile, kCheck, kFirstRun, "--disable-web-security", kBlank}},
    {"WindowPosition", [](LaunchOptions& o) { o.windowX = 10; o.windowY = -20; },
     {kPort, kProfile, kCheck, kFirstRun, "--window-position=10,-20", kBlank}},
    {"WindowPositionZeroStandIn", [](LaunchOptions& o) { o.windowX = 99999; o.windowY = 5; },
     {kPort, kProfile, kCheck, kFirstRun, "--window-position=0,5", kBlank}},
    {"WindowPositionHalfSet", [](LaunchOptions& o) { o.windowX = 0; o.windowY = 5; },
     {kPort, kProfile, kCheck, kFirstRun, kBlank}},
    {"WindowSize", [](LaunchOptions& o) { o.windowWidth = 800; o.windowHeight = 600; },
     {kPort, kProfile, kCheck, kFirstRun, "--window-size=800,600", kBlank}},
    {"WindowSizeHalfSet", [](LaunchOptions& o) { o.windowWidth = 800; o.windowHeight = 0; },
     {kPort, kProfile, kCheck, kFirstRun, kBlank}},
    {"StartPage", [](LaunchOptions& o) { o.startPage = "http://127.0.0.1:8000/start"; },
     {kPort, kProfile, kCheck, kFirstRun, "http://127.0.0.1:8000/start"}},
    {"StartPageThatLooksLikeASwitch", [](LaunchOptions& o) { o.startPage = "--kiosk"; },
     {kPort, kProfile, kCheck, kFirstRun, "--", "--kiosk"}},
    {"EverythingInTheFixedOrder",
     [](LaunchOptions& o) {
         // The fields are set in nearly the reverse of the expected order, which shows that the
         // builder fixes the order and not the assignments. The two keep options stay unset, so
         // kCheck and kFirstRun are still expected.
         o.startPage = "http://start.test/";
         o.windowHeight = 600;
         o.windowWidth = 800;
         o.windowY = 2;
         o.windowX = 1;
         o.disableWebSecurity = 1;
         o.disableJavascript = 1;
         o.incognito = 1;
         o.disablePlugins = 1;
         o.disableImages = 1;
         o.disableJava = 1;
         o.language = "en";
         o.noReferrers = 1;
         o.ignoreCertificateErrors = 1;
         o.startMaximized = 1;
         o.userAgent = "UA";
         o.proxyServer = "proxy:1";
     },
     {kPort, kProfile, "--proxy-server=proxy:1", "--user-agent=UA", kCheck, kFirstRun, "--start-maximized",
      "--ignore-certificate-errors", "--no-referrers", "--lang=en", "--disable-java", "--disable-javascript",
      "--disable-images", "--blink-settings=imagesEnabled=false", "--disable-plugins", "--incognito",
      "--disable-web-security", "--window-position=1,2", "--window-size=800,600", "http://start.test/"}},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within the suite, so a new case must follow that.
INSTANTIATE_TEST_SUITE_P(Options, ChromeArgumentsTable, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChromeArguments, NoSandboxComesAfterTheGeneratedArgumentsAndBeforeTheExtraOnes)
{
    LaunchOptions options;
    options.windowWidth = 10;
    options.windowHeight = 20;
    // The window size is the last switch the options produce, which makes it the right neighbour
    // to prove where --no-sandbox goes. The empty string among the extra arguments is dropped,
    // whereas "--flag=a b" stays one element in spite of its blank.
    const Arguments expected = {kPort,         kProfile,         kCheck, kFirstRun, "--window-size=10,20",
                                "--no-sandbox", "--headless=new", "--flag=a b", kBlank};
    EXPECT_EQ(ChromeArguments(9333, "/run/缓存数据/9333", options, {"--headless=new", "", "--flag=a b"}, true),
              expected);
}

TEST(ChromeArguments, ExtraArgumentsWithoutNoSandbox)
{
    const Arguments expected = {kPort, kProfile, kCheck, kFirstRun, "--disable-gpu", kBlank};
    EXPECT_EQ(ChromeArguments(9333, "/run/缓存数据/9333", {}, {"--disable-gpu"}, false), expected);
}

TEST(ChromeArguments, ProfileFolderWithBlanksStaysOneArgument)
{
    // The quotes belong to the folder name and arrive unescaped, as the list is compared element
    // by element and no shell syntax is expected in it.
    const Arguments expected = {kPort, "--user-data-dir=/tmp/my profile/\"x\"", kCheck, kFirstRun, kBlank};
    EXPECT_EQ(ChromeArguments(9333, "/tmp/my profile/\"x\"", {}, {}, false), expected);
}

TEST(ChromeArguments, EmptyProfileFolderIsLeftOut)
{
    // The whole switch disappears, rather than being passed as --user-data-dir= with no value. The
    // port is written out because kPort holds 9333.
    const Arguments expected = {"--remote-debugging-port=9222", kCheck, kFirstRun, kBlank};
    EXPECT_EQ(ChromeArguments(9222, "", {}, {}, false), expected);
}

}  // namespace
}  // namespace korvex::devtools
