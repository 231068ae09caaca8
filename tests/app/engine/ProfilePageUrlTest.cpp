#include "app/engine/BrowserRegions.h"

#include <gtest/gtest.h>

// A sec_uid comes from the network: it may name a page under /user/, never another place.
TEST(ProfilePageUrl, EveryByteOutsideTheUrlSafeSetIsPercentEncoded)
{
    const struct {
        const char* secUid;
        const char* url;
    } cases[] = {
        {"MS4wLjABAAAA-_.~z9", "http://127.0.0.1:8080/user/MS4wLjABAAAA-_.~z9"},
        {"../x?y=1#z", "http://127.0.0.1:8080/user/..%2Fx%3Fy%3D1%23z"},
        {"a b%", "http://127.0.0.1:8080/user/a%20b%25"},
        {"中", "http://127.0.0.1:8080/user/%E4%B8%AD"},
        {"", "http://127.0.0.1:8080/user/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(korvex::engine::ProfilePageUrl("http://127.0.0.1:8080", c.secUid), c.url) << c.secUid;
}
