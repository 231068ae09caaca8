#include "devtools/page/DevToolsHttp.h"
#include "devtools/page/WinHttpFetch.h"
#include "tests/devtools/support/LocalServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/UnusedPort.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

// A stand-in for the DevTools endpoints, and every proxy variable of the environment naming a port
// nothing listens on, with no exceptions for local addresses. A request that took the proxy from
// the environment would be refused.
class ProxyEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto answer = [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " direct", "text/plain");
        };
        server.Routes().Get("/json/version", answer);
        server.Routes().Put("/json/new", answer);
        ASSERT_TRUE(server.Start());
        base = "http://127.0.0.1:" + std::to_string(server.Port());
        closedProxy = "127.0.0.1:" + std::to_string(test::UnusedPort());
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment.Set(name, "http://" + closedProxy);
        for (const char* name : {"no_proxy", "NO_PROXY"})
            environment.Unset(name);
    }

    testing::LocalServer server;
    test::ScopedEnvironment environment;
    std::string base;
    std::string closedProxy;
};

TEST_F(ProxyEnvironmentTest, DevToolsRequestsIgnoreTheEnvironmentsProxy)
{
    EXPECT_EQ(WinHttpFetch(base + "/json/version"), "GET direct");
    EXPECT_EQ(DevToolsHttpGet(base + "/json/version", kTransportFetch), "GET direct");
    EXPECT_EQ(DevToolsHttpPut(base + "/json/new", kTransportFetch), "PUT direct");
    EXPECT_EQ(DevToolsHttpGet(base + "/json/version", kTransportPlainHttp), "GET direct");
    EXPECT_EQ(DevToolsHttpPut(base + "/json/new", kTransportPlainHttp), "PUT direct");
}

TEST_F(ProxyEnvironmentTest, AProxyGivenInTheOptionsIsUsed)
{
    WinHttpFetchOptions options;
    options.proxy = closedProxy;
    EXPECT_EQ(WinHttpFetch(base + "/json/version", options), "");

    // Also for an address that the environment exempts from proxies.
    environment.Set("no_proxy", "127.0.0.1,localhost");
    EXPECT_EQ(WinHttpFetch(base + "/json/version", options), "");
    EXPECT_EQ(WinHttpFetch(base + "/json/version"), "GET direct");
}

}  // namespace
}  // namespace korvex::devtools
