#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvex::engine {

// The lines of a text file the user hands the program (video ids, keywords): read as UTF-8 or GBK
// (UserTextCharset.h decides) and split at CR LF and lone LF; lines stay as they stand. None when
// the file cannot be read.
std::optional<std::vector<std::string>> ReadUserTextLines(const std::filesystem::path& file);

}  // namespace korvex::engine
