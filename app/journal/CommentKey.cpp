#include "app/journal/CommentKey.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace korvex::journal {

namespace {

// FNV-1a, 64 bits: stable across runs and builds, which std::hash is not promised to be.
void Mix(std::uint64_t& hash, std::string_view bytes)
{
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
}

}  // namespace

std::string CommentKey(const CommentRecord& comment)
{
    if (!comment.cid.empty())
        return "c:" + comment.cid;
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    // Each part is followed by its length, so that moving bytes between parts changes the hash.
    for (const std::string_view part : {std::string_view(comment.uid), std::string_view(comment.text)}) {
        Mix(hash, part);
        Mix(hash, std::to_string(part.size()));
    }
    Mix(hash, std::to_string(comment.createTime));
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("h:") + digits;
}

}  // namespace korvex::journal
