/*
 * Starts a browser process with a temporary profile, waits for its DevTools port, and finally
 * kills the process and deletes the profile. Each failure in the constructor leaves port_ at 0,
 * which Started reports and FindPagePath checks before it connects. The destructor looks at pid_
 * and profile_ separately, so a start that got only part of the way is cleaned up too.
 */
#include "tests/devtools/support/HeadlessChromium.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvex::devtools::testing {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kPollStep = std::chrono::milliseconds(50);

// Reads the first number in the file. A file that is missing or still empty gives 0, so the caller
// polls again; so does 70000, which a plain cast would turn into 4464.
std::uint16_t ReadAnnouncedPort(const std::string& profile)
{
    std::ifstream file(profile + "/DevToolsActivePort");
    long port = 0;
    if (file >> port && port > 0 && port < 65536)
        return static_cast<std::uint16_t>(port);
    return 0;
}

// Guards the target["..."] lookups in FindPagePath, since rapidjson asserts on an absent member or
// a wrong type. The value passed must be an object.
bool IsText(const rapidjson::Value& object, const char* name)
{
    auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString();
}

}  // namespace

HeadlessChromium::HeadlessChromium()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-cdp-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, hence the modifiable data().
    if (!mkdtemp(pattern.data()))
        return;
    profile_ = pattern;

    std::vector<std::string> arguments = {"/usr/bin/chromium",
                                          "--headless=new",
                                          "--no-sandbox",
                                          "--remote-debugging-port=0",
                                          "--user-data-dir=" + profile_,
                                          "--no-first-run",
                                          "--disable-gpu",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "about:blank"};
    // Built before the fork so that the child need not allocate memory. The pointers refer into
    // arguments, which must not change from here on.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A session of its own, so that ending the browser also ends its helper processes; and it
        // dies with the test when the test dies first.
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl ran, no signal would come; a changed parent id reveals
        // that.
        if (getppid() != parent)
            _exit(1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached when execv fails. The parent sees the exit in its waitpid poll and gives up
        // early.
        _exit(127);
    }
    if (pid < 0)
        return;
    pid_ = pid;

    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        port_ = ReadAnnouncedPort(profile_);
        if (port_ != 0)
            return;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child has been reaped, so its id may be reused; -1 keeps the destructor from
            // killing a stranger.
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

HeadlessChromium::~HeadlessChromium()
{
    if (pid_ > 0) {
        // The negative id addresses the process group made by setsid; the second kill covers a
        // child that has not got that far. Waiting comes before the profile is removed, so the
        // browser no longer writes to it.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (!profile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }
}

std::string HeadlessChromium::FindPagePath(const std::string& urlPrefix) const
{
    if (!Started())
        return {};
    httplib::Client client("127.0.0.1", port_);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto answer = client.Get("/json/list");
        rapidjson::Document list;
        if (answer && answer->status == 200 && !list.Parse(answer->body.c_str()).HasParseError() && list.IsArray()) {
            for (const auto& target : list.GetArray()) {
                if (!target.IsObject() || !IsText(target, "type") || !IsText(target, "url") || !IsText(target, "id"))
                    continue;
                const std::string url = target["url"].GetString();
                // rfind with position 0 tests for a prefix: "about:blank#x" matches "about:blank".
                // With no match yet, the list is fetched again until the deadline.
                if (std::string(target["type"].GetString()) == "page" && url.rfind(urlPrefix, 0) == 0)
                    return std::string("/devtools/page/") + target["id"].GetString();
            }
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return {};
}

}  // namespace korvex::devtools::testing
