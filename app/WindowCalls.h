#pragma once

#include "platform/qt/WindowThread.h"

#include <optional>
#include <utility>

namespace korvex::app {

// Reads something off the window on the window's thread, for a worker. Empty when the worker was
// told to stop before the read happened.
template <typename Read>
auto ReadOnWindow(Read read) -> std::optional<decltype(read())>
{
    std::optional<decltype(read())> result;
    if (!platform::RunOnWindowThread([&] { result.emplace(read()); }))
        return std::nullopt;
    return result;
}

}  // namespace korvex::app
