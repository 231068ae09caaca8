// The settings file: any file text is read, and what is then set, saved and read again gives back
// the same value; saving what was read twice over writes the same text.
#include "platform/core/IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using korvex::platform::IniFile;

namespace {

const std::filesystem::path& ScratchFile()
{
    static const std::filesystem::path path = [] {
        // The process id in the folder name keeps fuzzers running side by side from overwriting
        // each other's file.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("korvex-fuzz-settings-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        return folder / "setsoft.ini";
    }();
    return path;
}

std::string FileText()
{
    // Binary mode keeps line endings as they are, so the later comparison is byte for byte.
    std::ifstream in(ScratchFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(32);
    const std::string key = input.ConsumeRandomLengthString(32);
    const std::string value = input.ConsumeRandomLengthString(64);
    {
        // The block closes the stream, so the text is flushed to disk before Load reads it; trunc
        // drops what the previous input left.
        std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
        out << input.ConsumeRemainingBytesAsString();
    }

    IniFile first(ScratchFile());
    first.Load();
    // The value may be refused; then only the stability of the saved text is checked.
    const bool set = first.SetValue(section, key, value);
    if (!first.Save())
        std::abort();
    const std::string saved = FileText();

    IniFile second(ScratchFile());
    second.Load();
    if (set) {
        // Each line break character is expected back as one space, so a value of a, CR, LF, b
        // reads as a, two spaces, b.
        std::string expected = value;
        for (char& c : expected)
            if (c == '\r' || c == '\n')
                c = ' ';
        if (!second.HasValue(section, key) || second.Value(section, key) != expected)
            std::abort();
    }
    // Nothing was changed since the load, so a second save has to reproduce the first one exactly.
    if (!second.Save() || FileText() != saved)
        std::abort();
    return 0;
}
