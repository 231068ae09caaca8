/*
 * Turns a caught exception into text and a warning; the count is raised before any logging, so it
 * stands even when the text cannot be built.
 */
#include "platform/net/SwallowedExceptions.h"

#include "platform/core/Log.h"

namespace korvex::platform {

namespace {

constexpr char kLogCategory[] = "net";

}  // namespace

std::string ExceptionText(const std::exception_ptr& exception) {
    if (!exception) return "no exception";
    try {
        // An exception_ptr cannot be inspected directly; rethrowing lets the catch clauses sort it
        // by type.
        std::rethrow_exception(exception);
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

void SwallowedExceptions::Record() noexcept {
    ++count_;
    try {
        LogWarning(kLogCategory, where_ + " caught an exception and goes on: " + ExceptionText(std::current_exception()));
    } catch (...) {
        // Building the line needs memory; the count above still tells.
        LogWarning(kLogCategory, "a thread loop caught an exception and goes on");
    }
}

}  // namespace korvex::platform
