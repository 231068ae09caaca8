#pragma once

#include <optional>
#include <string>

namespace korvex::sampleservice {

// How the service answers, for the failure tests:
//   normal  the sample answer
//   slow    the sample answer after delayMs milliseconds
//   broken  a truncated answer that is not valid JSON (HTML cut short on profile pages)
//   empty   status 200 with an empty body
//   error   status errorStatus with a JSON error body
//   hang      accepts the request and never answers while the service runs
//   redirect  status 302 to the same target under redirectTo (another service's base address)
enum class FailureMode { Normal, Slow, Broken, Empty, Error, Hang, Redirect };

// Which requests a failure mode applies to.
enum class FailureScope { Api, Profile, All };

struct ServiceSettings {
    FailureMode mode = FailureMode::Normal;
    FailureScope scope = FailureScope::Api;
    int delayMs = 2000;
    int errorStatus = 500;
    // How many of the next requests in scope get the failure mode before it returns to normal;
    // negative means every request until the mode is changed.
    int remaining = -1;
    // How many requests in scope are answered normally before the failures begin: with
    // remaining 1, passFirst N fails exactly the (N+1)th request.
    int passFirst = 0;
    std::string redirectTo = "http://127.0.0.1:1";
    int videosPerPage = 10;
    int commentsPerPage = 5;
};

std::optional<FailureMode> ParseFailureMode(const std::string& text);
std::optional<FailureScope> ParseFailureScope(const std::string& text);
const char* FailureModeName(FailureMode mode);
const char* FailureScopeName(FailureScope scope);

}  // namespace korvex::sampleservice
