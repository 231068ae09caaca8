#pragma once

#include <string>

namespace korvex::batch {

// The one progress line of a batch run. On a terminal it is rewritten in place (carriage return,
// cut to the terminal's width so that it never wraps); into a file or a pipe it is written as a line
// of its own whenever its figures change, so that a log of the run reads as a list of steps.
class TerminalLine {
public:
    explicit TerminalLine(int fd);

    // `key` is the line without what changes by itself (the times): off a terminal a line is
    // written only for a new key.
    void Show(const std::string& line, const std::string& key);

    // Leaves the line as it stands and moves below it, before other output.
    void Finish();

private:
    int fd_;
    bool terminal_;
    std::string shown_;
    std::string shownKey_;
    bool open_ = false;
};

// The start of `text` that fits `columns` terminal columns, a Chinese character taking two.
std::string CutToColumns(const std::string& text, int columns);

// The terminal columns `text` takes, by the same count.
int TextColumns(const std::string& text);

}  // namespace korvex::batch
