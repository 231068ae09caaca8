#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvex::devtools {

// Optional launch settings; every field empty or 0 gives the plain launch.
struct LaunchOptions {
    std::string proxyServer;          // "--proxy-server=" + value
    std::string userAgent;            // "--user-agent=" + value
    int startMaximized = 0;           // "--start-maximized" when 1
    int ignoreCertificateErrors = 0;  // "--ignore-certificate-errors" when 1
    int keepDefaultBrowserCheck = 0;  // "--no-default-browser-check" unless 1
    int keepFirstRun = 0;             // "--no-first-run" unless 1
    int noReferrers = 0;              // "--no-referrers" when 1
    std::string language;             // "--lang=" + value
    int disableJava = 0;              // "--disable-java" when 1
    int disableImages = 0;            // "--disable-images" "--blink-settings=imagesEnabled=false" when 1
    int disablePlugins = 0;           // "--disable-plugins" when 1
    int incognito = 0;                // "--incognito" when 1
    int disableJavascript = 0;        // "--disable-javascript" when 1
    int disableWebSecurity = 0;       // "--disable-web-security" when 1
    int windowX = 0;                  // "--window-position=x,y" when both are non-zero;
    int windowY = 0;                  //   99999 stands for 0
    int windowWidth = 0;              // "--window-size=w,h" when both are 1 or more
    int windowHeight = 0;
    std::string startPage;            // the start page; empty means "about:blank"
};

// The browser's arguments after its executable, one element per argument (no shell, no quoting):
// the DevTools port, the profile folder (left out when empty), the options, "--no-sandbox" when
// `addNoSandbox`, the caller's extra arguments as they are (empty ones left out), the start page
// (after "--" when it begins with '-', so that it cannot pass for a switch).
std::vector<std::string> ChromeArguments(int port, const std::filesystem::path& profileFolder,
                                         const LaunchOptions& options, const std::vector<std::string>& extraArguments,
                                         bool addNoSandbox);

}  // namespace korvex::devtools
