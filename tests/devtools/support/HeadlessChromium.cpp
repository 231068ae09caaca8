#include "tests/devtools/support/HeadlessChromium.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace korvex::devtools::testing {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr auto kPollStep = std::chrono::milliseconds(50);

std::uint16_t ReadAnnouncedPort(const std::string& profile)
{
    std::ifstream file(profile + "/DevToolsActivePort");
    long port = 0;
    if (file >> port && port > 0 && port < 65536)
        return static_cast<std::uint16_t>(port);
    return 0;
}

bool IsText(const rapidjson::Value& object, const char* name)
{
    auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString();
}

}  // namespace

HeadlessChromium::HeadlessChromium()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-cdp-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    profile_ = pattern;

    std::vector<std::string> arguments = {"/usr/bin/chromium",
                                          "--headless=new",
                                          "--no-sandbox",
                                          "--remote-debugging-port=0",
                                          "--user-data-dir=" + profile_,
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "about:blank"};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own, so that ending the browser also ends its helper processes.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return;
    pid_ = pid;

    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        port_ = ReadAnnouncedPort(profile_);
        if (port_ != 0)
            return;
        std::this_thread::sleep_for(kPollStep);
    }
}

HeadlessChromium::~HeadlessChromium()
{
    if (pid_ > 0) {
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
                if (std::string(target["type"].GetString()) == "page" && url.rfind(urlPrefix, 0) == 0)
                    return std::string("/devtools/page/") + target["id"].GetString();
            }
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return {};
}

}  // namespace korvex::devtools::testing
