/*
 * Reads the whole file as raw bytes and converts them before splitting, giving nothing rather than
 * partial lines when a read fails.
 */
#include "app/engine/UserTextFile.h"

#include "app/engine/UserTextCharset.h"
#include "platform/core/TextLines.h"

#include <fstream>
#include <iterator>

namespace korvex::engine {

std::optional<std::vector<std::string>> ReadUserTextLines(const std::filesystem::path& file)
{
    std::error_code error;
    // A directory may open as a stream, so it is turned away first.
    if (std::filesystem::is_directory(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return platform::SplitLines(UserTextToUtf8(bytes));
}

}  // namespace korvex::engine
