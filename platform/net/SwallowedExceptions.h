#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace korvex::platform {

// The text of an exception: what() for a std::exception, a fixed text for anything else.
std::string ExceptionText(const std::exception_ptr& exception);

// Counts the exceptions a thread loop catches so that it can go on serving, and logs each one as a
// warning, so that none is lost without a trace.
class SwallowedExceptions {
public:
    // `where` names the loop in the log line, e.g. "HttpAgent worker".
    explicit SwallowedExceptions(std::string where) : where_(std::move(where)) {}

    // Counts and logs the exception being handled; call it inside a catch block only.
    void Record() noexcept;
    std::uint64_t Count() const { return count_.load(); }

private:
    const std::string where_;
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace korvex::platform
