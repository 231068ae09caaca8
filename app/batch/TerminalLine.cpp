#include "app/batch/TerminalLine.h"

#include <algorithm>

#include <sys/ioctl.h>
#include <unistd.h>

namespace korvex::batch {

namespace {

void WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
}

int TerminalColumns(int fd)
{
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

}  // namespace

TerminalLine::TerminalLine(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

void TerminalLine::Show(const std::string& line, const std::string& key)
{
    if (line.empty())
        return;
    if (terminal_) {
        // One column is kept free: a line that fills the last one wraps on some terminals.
        const std::string cut = CutToColumns(line, TerminalColumns(fd_) - 1);
        if (cut == shown_)
            return;
        shown_ = cut;
        open_ = true;
        WriteAll(fd_, "\r" + cut + "\x1b[K");
        return;
    }
    if (key == shownKey_)
        return;
    shownKey_ = key;
    WriteAll(fd_, line + "\n");
}

void TerminalLine::Finish()
{
    if (open_)
        WriteAll(fd_, "\n");
    open_ = false;
    shown_.clear();
}

namespace {

// The characters of `text` one after another with the columns each takes; `visit` returns false to
// end the walk. Gives how many bytes were walked.
template <typename Visit>
std::size_t WalkColumns(const std::string& text, Visit visit)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Three- and four-byte characters are CJK, full-width forms or emoji here: two columns.
        if (!visit(length >= 3 ? 2 : 1))
            break;
        i += std::min(length, text.size() - i);
    }
    return i;
}

}  // namespace

std::string CutToColumns(const std::string& text, int columns)
{
    int used = 0;
    return text.substr(0, WalkColumns(text, [&](int width) {
                           if (used + width > columns)
                               return false;
                           used += width;
                           return true;
                       }));
}

int TextColumns(const std::string& text)
{
    int used = 0;
    WalkColumns(text, [&](int width) {
        used += width;
        return true;
    });
    return used;
}

}  // namespace korvex::batch
