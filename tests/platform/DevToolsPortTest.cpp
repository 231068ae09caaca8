#include "platform/core/AppConfig.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace korvex::platform {
namespace {

TEST(DevToolsPortSetting, ANamedPortIsTakenAnythingElseKeepsTheDefault)
{
    const struct {
        const char* value;
        int port;
    } cases[] = {{"9444", 9444}, {"1", 1}, {"65535", 65535}, {"0", 9333}, {"65536", 9333},
                 {"-5", 9333},   {"12a", 9333}, {" 80", 9333}, {"", 9333}};
    for (const auto& c : cases) {
        test::ScopedEnvironment environment;
        environment.Set("KORVEX_DEVTOOLS_PORT", c.value);
        EXPECT_EQ(LoadAppConfig().devToolsPort, c.port) << '"' << c.value << '"';
    }
    test::ScopedEnvironment environment;
    environment.Unset("KORVEX_DEVTOOLS_PORT");
    EXPECT_EQ(LoadAppConfig().devToolsPort, kDefaultDevToolsPort);
}

}  // namespace
}  // namespace korvex::platform
