/*
 * Builds the browser's argument list from the launch settings, without starting anything or
 * keeping any state. The order is fixed: the program's own switches, then the caller's extra
 * arguments, then the start page as the last element.
 */
#include "devtools/launch/ChromeArguments.h"

namespace korvex::devtools {

namespace {

// A window coordinate of 0 means "not set", so 99999 asks for a real 0.
std::string Coordinate(int value)
{
    return std::to_string(value == 99999 ? 0 : value);
}

}  // namespace

std::vector<std::string> ChromeArguments(int port, const std::filesystem::path& profileFolder,
                                         const LaunchOptions& options, const std::vector<std::string>& extraArguments,
                                         bool addNoSandbox)
{
    // Each element reaches the browser as one argument, so a user agent or a folder name with
    // spaces needs no quotes.
    std::vector<std::string> arguments;
    arguments.push_back("--remote-debugging-port=" + std::to_string(port));
    if (!profileFolder.empty())
        arguments.push_back("--user-data-dir=" + profileFolder.string());
    if (!options.proxyServer.empty())
        arguments.push_back("--proxy-server=" + options.proxyServer);
    if (!options.userAgent.empty())
        arguments.push_back("--user-agent=" + options.userAgent);
    // This switch and the next work the other way round from the rest: the option says to keep the
    // browser's behaviour, so the default 0 adds the switch and only 1 leaves it out.
    if (options.keepDefaultBrowserCheck != 1)
        arguments.emplace_back("--no-default-browser-check");
    if (options.keepFirstRun != 1)
        arguments.emplace_back("--no-first-run");
    // The on/off options compare with exactly 1, so any other non-zero value counts as off.
    if (options.startMaximized == 1)
        arguments.emplace_back("--start-maximized");
    if (options.ignoreCertificateErrors == 1)
        arguments.emplace_back("--ignore-certificate-errors");
    if (options.noReferrers == 1)
        arguments.emplace_back("--no-referrers");
    if (!options.language.empty())
        arguments.push_back("--lang=" + options.language);
    if (options.disableJava == 1)
        arguments.emplace_back("--disable-java");
    if (options.disableJavascript == 1)
        arguments.emplace_back("--disable-javascript");
    if (options.disableImages == 1) {
        arguments.emplace_back("--disable-images");
        arguments.emplace_back("--blink-settings=imagesEnabled=false");
    }
    if (options.disablePlugins == 1)
        arguments.emplace_back("--disable-plugins");
    if (options.incognito == 1)
        arguments.emplace_back("--incognito");
    if (options.disableWebSecurity == 1)
        arguments.emplace_back("--disable-web-security");
    // The zero test sees the raw values, before Coordinate changes them: 0 and 100 add no switch,
    // while 99999 and 100 give "--window-position=0,100".
    if (options.windowX != 0 && options.windowY != 0)
        arguments.push_back("--window-position=" + Coordinate(options.windowX) + "," + Coordinate(options.windowY));
    // Both sizes are needed: 800 by 0 adds nothing, and the browser picks its own size.
    if (options.windowWidth >= 1 && options.windowHeight >= 1)
        arguments.push_back("--window-size=" + std::to_string(options.windowWidth) + "," +
                            std::to_string(options.windowHeight));
    // LaunchChrome asks for this when it runs as root, where Chromium refuses to start with its
    // sandbox on.
    if (addNoSandbox)
        arguments.emplace_back("--no-sandbox");
    // Placed after the program's own switches because Chromium takes the last value of a repeated
    // switch, so a caller can override, for example, the window size.
    for (const auto& extra : extraArguments) {
        if (!extra.empty())
            arguments.push_back(extra);
    }
    // A start page that begins with '-' would be read as a switch; after "--" it never is.
    if (options.startPage.starts_with('-'))
        arguments.emplace_back("--");
    // Added in every case, so the list always ends with a page to open.
    arguments.push_back(options.startPage.empty() ? "about:blank" : options.startPage);
    return arguments;
}

}  // namespace korvex::devtools
