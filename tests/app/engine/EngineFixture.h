#pragma once

#include "app/engine/Pacing.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Worker.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace korvex::test {

// The workflows without a window, run on the test's thread against the project's sample data
// service on 127.0.0.1. `stop` is that thread's stop: a recorder or a helper thread pulls it.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.Start(0));
        config.serviceBaseAddress = service.BaseAddress();
        config.appToken = sampleservice::kSampleAppToken;
        config.profilePageAddress = service.BaseAddress();
    }

    void TearDown() override { service.Stop(); }

    // `count` API requests (every one when negative) get `mode` after the first `passFirst`.
    void FailRequests(sampleservice::FailureMode mode, int passFirst, int count)
    {
        auto settings = service.Settings();
        settings.mode = mode;
        settings.scope = sampleservice::FailureScope::Api;
        settings.passFirst = passFirst;
        settings.remaining = count;
        service.SetSettings(settings);
    }

    // The cursor of every API request, in order ("-" for a request without one).
    std::vector<std::string> Cursors() const
    {
        std::vector<std::string> cursors;
        for (const sampleservice::RecordedRequest& request : service.Requests())
            if (request.path == "/api.php")
                cursors.push_back(request.query.count("cursor") ? request.query.at("cursor") : "-");
        return cursors;
    }

    std::size_t ApiRequests() const { return Cursors().size(); }

    // A thread that pulls `stop` once the service has seen `count` API requests (after 30 s at most).
    std::jthread StopAtApiRequest(std::size_t count)
    {
        return std::jthread([this, count](std::stop_token) {
            for (int i = 0; i < 3000 && ApiRequests() < count; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stop.request_stop();
        });
    }

    sampleservice::SampleDataService service;
    platform::AppConfig config;
    // No pauses between rows or tries: what is tested here is what is asked and reported, in order.
    engine::Pacing fast{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                        {std::chrono::milliseconds(0), std::chrono::milliseconds(0)}};
    std::stop_source stop;
    platform::ScopedStopToken stopScope{stop.get_token()};
};

// A service time as the lists show it when the tests run with TZ=UTC.
inline std::string UtcTime(long long seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

}  // namespace korvex::test
