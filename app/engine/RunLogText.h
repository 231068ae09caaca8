#pragma once

#include <chrono>
#include <string>

// Pieces of the run log's lines that the workflows' logs share.
namespace korvex::engine {

// "1 page", "3 pages".
std::string Counted(long long count, const std::string& singular);

// "6.4 s".
std::string SecondsText(std::chrono::steady_clock::duration taken);

}  // namespace korvex::engine
