#pragma once

#include "app/engine/CollectionEvents.h"

#include <chrono>
#include <string>

// Pieces of the run log's lines that the workflows' logs share.
namespace korvex::engine {

// "1 page", "3 pages".
std::string Counted(long long count, const std::string& singular);

// "18 found / 20 looked up / 1 failed (15 from answers, 2 from profile pages, 1 from the journal)";
// the failed ones only when there are any, where the regions came from only when any came from
// elsewhere than profile pages.
std::string RegionsLogText(const CollectionFigures& figures);

// "6.4 s".
std::string SecondsText(std::chrono::steady_clock::duration taken);

}  // namespace korvex::engine
