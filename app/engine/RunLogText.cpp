/*
 * Formats counts, region figures and durations for the run log, in English and independent of the
 * texts shown to the user.
 */
#include "app/engine/RunLogText.h"

#include <cstdio>

namespace korvex::engine {

std::string Counted(long long count, const std::string& singular)
{
    // Only exactly 1 is singular, so 0 gives "0 pages"; the plural just adds an "s", which
    // irregular nouns would not suit.
    return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

std::string RegionsLogText(const CollectionFigures& figures)
{
    std::string text =
        std::to_string(figures.regionsFound) + " found / " + std::to_string(figures.regionsLookedUp) + " looked up";
    if (figures.regionsFailed > 0)
        text += " / " + std::to_string(figures.regionsFailed) + " failed";
    if (figures.regionsFromAnswer == 0 && figures.regionsFromCache == 0)
        return text;
    std::string origins;
    const auto add = [&](long long count, const char* from) {
        // Sources with a count of 0 are left out, and the comma comes only before later entries:
        // 15, 0 and 1 give "15 from answers, 1 from the journal".
        if (count > 0)
            origins += (origins.empty() ? "" : ", ") + std::to_string(count) + " from " + from;
    };
    add(figures.regionsFromAnswer, "answers");
    add(figures.regionsFromPage, "profile pages");
    add(figures.regionsFromCache, "the journal");
    return text + " (" + origins + ")";
}

std::string SecondsText(std::chrono::steady_clock::duration taken)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(taken).count());
    return text;
}

}  // namespace korvex::engine
