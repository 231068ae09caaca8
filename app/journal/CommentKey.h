#pragma once

#include "app/journal/JournalRecords.h"

#include <string>

namespace korvex::journal {

// What makes a comment the same comment when it is collected again: the service's comment id, or,
// for an answer without one, a hash of who wrote it, when and what. The two kinds never collide.
std::string CommentKey(const CommentRecord& comment);

}  // namespace korvex::journal
