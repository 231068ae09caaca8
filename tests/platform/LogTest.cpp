/*
 * Checks what reaches the protocol trace and stderr. InitLogging replaces the settings of the
 * whole process, after which TraceProtocolFrame appends frames to the trace file and the Log
 * functions write to stderr what the level lets through, both with secrets masked. The tests read
 * the file back, or divert stderr into one. Since the state is shared, the fixture resets it
 * before and after each test.
 */
#include "platform/core/Log.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <thread>

namespace korvex::platform {
namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Sends everything written to stderr (file descriptor 2) into a file until Take().
class StderrCapture {
public:
    // The flush sends text already buffered to the real stderr. A duplicate of descriptor 2 is
    // kept for the way back, then 2 is pointed at the file; fd can be closed, because 2 keeps the
    // file open.
    explicit StderrCapture(std::filesystem::path file) : file_(std::move(file))
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { Restore(); }
    // Two copies would hold the same saved descriptor and both restore and close it.
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Take()
    {
        // Restoring first flushes the rest into the file, so the text read is complete. The
        // destructor then finds nothing left to restore.
        Restore();
        return ReadFile(file_);
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        // Without this flush, text still buffered would come out on the real stderr instead of in
        // the file.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    std::filesystem::path file_;
    // -1 means that there is nothing to restore, which makes a repeated Restore harmless.
    int saved_ = -1;
};

// Every test starts and ends with the default settings: warnings and errors, no trace.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override { InitLogging({}); }
    void TearDown() override { InitLogging({}); }

    test::TempFolder folder;
    // Members are initialised in the order they are declared, so this must stay below folder.
    const std::filesystem::path trace = folder.Path() / "trace.log";
};

TEST_F(LogTest, TraceLinesCarryTheDirectionAndTheConnectionWithSecretsMasked)
{
    InitLogging({.protocolTraceFile = trace.string(), .secrets = {"tok-123"}});
    ASSERT_TRUE(ProtocolTraceOn());
    TraceProtocolFrame("send", 7,
                       R"({"id":1,"method":"Network.getCookies","params":{"urls":["https://a/?t=tok-123"]}})");
    // "cookie-secret" is not in the list of secrets: it is masked because it is the value of an
    // object in a "cookies" array.
    TraceProtocolFrame("recv", 7, R"({"id":1,"result":{"cookies":[{"name":"sid","value":"cookie-secret"}]}})");
    // The line breaks of the header block are written as the characters \r\n, so that one frame
    // stays one line. Without that there would be more than the four lines counted below.
    TraceProtocolFrame("recv", -1, "HTTP/1.1 200 OK\r\nSet-Cookie: header-secret\r\n");
    TraceProtocolFrame("send", 12, R"({"headers":{"APP-TOKEN":"tok-123","Cookie":"a=\"quoted-secret\""}})");

    const std::string text = ReadFile(trace);
    for (const char* secret : {"tok-123", "cookie-secret", "header-secret", "quoted-secret"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    const std::vector<std::string> lines = ReadLines(trace);
    ASSERT_EQ(lines.size(), 4u) << text;
    // The time differs on every run, so only its form is checked: date, time with six decimals and
    // a blank.
    const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} )");
    const std::vector<std::string> rest = {
        R"(send #7 {"id":1,"method":"Network.getCookies","params":{"urls":["https://a/?t=***"]}})",
        R"(recv #7 {"id":1,"result":{"cookies":[{"name":"sid","value":"***"}]}})",
        R"(recv #-1 HTTP/1.1 200 OK\r\nSet-Cookie: ***\r\n)",
        R"(send #12 {"headers":{"APP-TOKEN":"***","Cookie":"***"}})",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        // match_continuous ties the match to the start of the line, so the suffix is all that
        // follows the time stamp.
        ASSERT_TRUE(std::regex_search(lines[i], match, stamp, std::regex_constants::match_continuous)) << lines[i];
        EXPECT_EQ(match.suffix().str(), rest[i]);
    }
}

TEST_F(LogTest, NothingIsTracedWhileTheTraceIsOff)
{
    EXPECT_FALSE(ProtocolTraceOn());
    TraceProtocolFrame("send", 1, "before");
    EXPECT_FALSE(std::filesystem::exists(trace));

    InitLogging({.protocolTraceFile = trace.string()});
    TraceProtocolFrame("send", 1, "while on");
    InitLogging({});
    EXPECT_FALSE(ProtocolTraceOn());
    TraceProtocolFrame("recv", 1, "after");
    const std::vector<std::string> lines = ReadLines(trace);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(" send #1 while on")) << lines[0];

    // A new run appends to an earlier trace.
    InitLogging({.protocolTraceFile = trace.string()});
    TraceProtocolFrame("recv", 2, "again");
    // The trace is still on while it is read, so a frame has to be in the file when the call
    // returns.
    EXPECT_EQ(ReadLines(trace).size(), 2u);
}

TEST_F(LogTest, ATraceFileThatCannotBeOpenedLeavesTheTraceOffWithAWarning)
{
    // A regular file as the parent folder makes opening fail even for root, which missing
    // permissions would not.
    const std::filesystem::path blocker = folder.Write("file", "not a folder");
    // The capture has to start before InitLogging, which writes the warning itself.
    StderrCapture capture(folder.Path() / "stderr.txt");
    InitLogging({.protocolTraceFile = (blocker / "trace.log").string()});
    EXPECT_FALSE(ProtocolTraceOn());
    TraceProtocolFrame("send", 1, "lost");
    const std::string errors = capture.Take();
    EXPECT_NE(errors.find("[warning] log: the protocol trace stays off"), std::string::npos) << errors;
}

TEST_F(LogTest, LinesBelowTheLevelAreDroppedAndTheRestMasked)
{
    StderrCapture capture(folder.Path() / "stderr.txt");
    LogDebug("cdp", "default-debug");
    LogInfo("cdp", "default-info");
    LogWarning("cdp", "default-warning");
    LogError("cdp", "default-error");
    // Each InitLogging replaces all the settings: "tok-9" is a secret only until the next call,
    // and the two lines that contain it are logged before that.
    InitLogging({.level = LogLevel::Info, .secrets = {"tok-9"}});
    LogDebug("net", "info-debug");
    LogInfo("net", "APP-TOKEN: tok-9\nnext line");
    LogWarning("net", R"(reply {"cookies":[{"value":"cookie-secret"}]} for tok-9)");
    InitLogging({.level = LogLevel::Error});
    LogWarning("net", "error-warning");
    LogError("net", "error-error");
    const std::string errors = capture.Take();

    // The last two strings were not in dropped lines: they stood in lines that were written and
    // must have been masked there.
    for (const char* dropped :
         {"default-debug", "default-info", "info-debug", "error-warning", "tok-9", "cookie-secret"})
        EXPECT_EQ(errors.find(dropped), std::string::npos) << dropped;
    for (const char* written :
         {"[warning] cdp: default-warning\n", "[error] cdp: default-error\n",
          "[info] net: APP-TOKEN: ***\\nnext line\n", R"([warning] net: reply {"cookies":[{"value":"***"}]} for ***)",
          "[error] net: error-error\n"})
        EXPECT_NE(errors.find(written), std::string::npos) << written << " in\n" << errors;
}

// Frames from many threads, while the log is used too, come out as whole lines.
TEST_F(LogTest, ConcurrentFramesAreWholeLines)
{
    InitLogging({.protocolTraceFile = trace.string()});
    constexpr int kThreads = 4;
    constexpr int kFrames = 200;
    {
        // Leaving this block joins the threads, so all frames are written before the file is read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied, as the loop changes it while the threads run.
            threads.emplace_back([t] {
                for (int i = 0; i < kFrames; ++i) {
                    const std::string frame = R"({"Cookie":"c","n":")" + std::to_string(i) + "\"}";
                    TraceProtocolFrame(i % 2 ? "recv" : "send", t, frame);
                    // Dropped at the default level, but the call still reads the shared settings
                    // while other threads trace.
                    LogDebug("test", "dropped");
                }
            });
        }
    }
    const std::vector<std::string> lines = ReadLines(trace);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kFrames));
    // The whole line must match, so two frames run together or a torn one fail. The first two
    // groups are date and time; the digit after '#' is the thread's number.
    const std::regex line(R"(\S+ \S+ (send|recv) #[0-3] \{"Cookie":"\*\*\*","n":"\d+"\})");
    for (const std::string& text : lines)
        ASSERT_TRUE(std::regex_match(text, line)) << text;
}

TEST(ParseLogLevel, NamesInAnyCase)
{
    // Case is ignored but nothing is trimmed, so "debug " is unknown. "warn" is accepted as a
    // short form, "err" is not.
    const std::vector<std::pair<std::string, std::optional<LogLevel>>> cases = {
        {"debug", LogLevel::Debug}, {"INFO", LogLevel::Info},     {"Warning", LogLevel::Warning},
        {"warn", LogLevel::Warning}, {"error", LogLevel::Error}, {"", std::nullopt},
        {"verbose", std::nullopt},   {"debug ", std::nullopt},   {"err", std::nullopt},
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(ParseLogLevel(text), level) << '"' << text << '"';
}

}  // namespace
}  // namespace korvex::platform
