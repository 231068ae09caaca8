#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvex::engine {

// The lines of a text file the user hands the program (video ids, keywords): read as UTF-8 when it
// is valid UTF-8 (a byte-order mark at its start dropped), as GBK otherwise, and split at CR LF and
// lone LF; lines stay as they stand. None when the file cannot be read.
std::optional<std::vector<std::string>> ReadUserTextLines(const std::filesystem::path& file);

}  // namespace korvex::engine
