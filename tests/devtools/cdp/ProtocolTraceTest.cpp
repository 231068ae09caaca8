// With the protocol trace switched on, every frame a call sends and receives is written to the
// trace file, secrets masked.
#include "platform/core/Log.h"
#include "tests/devtools/cdp/CdpTestSupport.h"
#include "tests/support/TempFolder.h"

#include <fstream>
#include <sstream>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

// Logging is set up for the whole process, so each test has to put it back to default settings, or
// later tests would go on tracing into this file.
class ProtocolTrace : public FakePageTest {
protected:
    void TearDown() override { korvex::platform::InitLogging({}); }

    std::string TraceText() const
    {
        std::ifstream file(traceFile);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    korvex::test::TempFolder folder;
    // Must be declared after folder, since members are initialised in order of declaration and
    // this one reads the folder's path.
    std::string traceFile = (folder.Path() / "trace.txt").string();
};

TEST_F(ProtocolTrace, EveryFrameOfACallIsTracedWithItsSecretsMasked)
{
    // The reply carries a cookie value that is not among the configured secrets, so masking it
    // depends on the form of the message.
    browser.SetResponder([](int, const std::string& command) {
        return std::vector<std::string>{"{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) +
                                        R"(,"result":{"cookies":[{"name":"sid","value":"cookie-secret"}]}})"};
    });
    korvex::platform::LogSettings settings;
    settings.protocolTraceFile = traceFile;
    // This one is masked because it is listed here, and it travels in the command instead of the
    // reply.
    settings.secrets = {"token-secret"};
    korvex::platform::InitLogging(settings);
    ASSERT_TRUE(korvex::platform::ProtocolTraceOn());

    const CallResult result =
        Call(page.connectionId, R"({"method":"Network.getCookies","params":{"note":"token-secret"}})", page.connectionKey);
    ASSERT_EQ(result.code, kCallReplied);
    const std::string trace = TraceText();
    // The number sign and the trailing space keep connection 1 from matching a line of connection
    // 12.
    const std::string connection = "#" + std::to_string(page.connectionId) + " ";
    EXPECT_NE(trace.find(" send " + connection + "{\"id\":"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" recv " + connection + "{\"id\":"), std::string::npos) << trace;
    // The method name must survive, which shows that masking removes the secret values and not the
    // whole frame.
    EXPECT_NE(trace.find("Network.getCookies"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("cookie-secret"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("token-secret"), std::string::npos) << trace;
    // Masking applies to the trace alone and must not alter the reply handed to the caller.
    EXPECT_NE(result.reply.find("cookie-secret"), std::string::npos) << "the caller still gets the reply as it came";
}

}  // namespace
