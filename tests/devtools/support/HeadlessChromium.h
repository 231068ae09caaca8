#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace korvex::devtools::testing {

// A headless Chromium started for one test or benchmark with a temporary profile. The browser
// picks a free DevTools port itself (port 0) and announces it in the profile's DevToolsActivePort
// file. It is ended by its process id when this object goes, whatever happened before, and by the
// system when the process that started it dies first.
class HeadlessChromium {
public:
    HeadlessChromium();
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // False when the browser could not be started or did not announce its port in time.
    bool Started() const { return port_ != 0; }
    std::uint16_t Port() const { return port_; }

    // The "/devtools/page/<id>" path of the first target of type "page" in /json/list whose url
    // starts with `urlPrefix`; empty when none appears in time.
    std::string FindPagePath(const std::string& urlPrefix = "about:blank") const;

private:
    pid_t pid_ = -1;
    std::string profile_;
    std::uint16_t port_ = 0;
};

}  // namespace korvex::devtools::testing
