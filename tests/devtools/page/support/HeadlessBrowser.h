#pragma once

#include "tests/support/UnusedPort.h"

#include <string>
#include <sys/types.h>

namespace korvex::devtools::testing {

// A headless Chromium on a free DevTools port with a temporary profile. It is ended by its process
// id when the object goes, and by the system when the test process dies first.
class HeadlessBrowser {
public:
    HeadlessBrowser();
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    // False when the browser did not start or its DevTools endpoint did not answer in time.
    bool Started() const { return port_ != 0; }
    int Port() const { return port_; }

private:
    pid_t pid_ = 0;
    std::string profile_;
    int port_ = 0;
};

using test::UnusedPort;

}  // namespace korvex::devtools::testing
