/*
 * Checks the text that ExceptionText gives for each kind of exception pointer, null included, and
 * that SwallowedExceptions adds one to its count for each recorded exception.
 */
#include "platform/net/SwallowedExceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace korvex::platform {
namespace {

struct TextCase {
    const char* name;
    std::exception_ptr exception;
    // The whole expected text. For the system_error case it comes from what() on an equal
    // exception, since the wording of the error differs between libraries.
    std::string text;
};

class ExceptionTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ExceptionTexts, KeepWhatTheExceptionSays) { EXPECT_EQ(ExceptionText(GetParam().exception), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, ExceptionTexts,
    ::testing::Values(
        TextCase{"RuntimeError", std::make_exception_ptr(std::runtime_error("boom")), "boom"},
        TextCase{"SystemError",
                 std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::broken_pipe), "write")),
                 std::system_error(std::make_error_code(std::errc::broken_pipe), "write").what()},
        TextCase{"NotAStdException", std::make_exception_ptr(7), "an exception that is not a std::exception"},
        TextCase{"None", nullptr, "no exception"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SwallowedExceptions, CountsEveryRecordedException) {
    SwallowedExceptions swallowed("test loop");
    EXPECT_EQ(swallowed.Count(), 0u);
    for (int i = 0; i < 3; ++i) {
        try {
            throw std::runtime_error("again");
        } catch (...) {
            // Called inside the catch block because it takes no argument: the exception is current
            // only there.
            swallowed.Record();
        }
    }
    EXPECT_EQ(swallowed.Count(), 3u);
}

}  // namespace
}  // namespace korvex::platform
