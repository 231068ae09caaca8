#pragma once

namespace korvex::batch {

// `korvex --batch …` and `korvex --help`: runs without a window (a QCoreApplication; no display
// needed), prints the progress line on stderr, and returns the process's exit status: 0 when
// everything asked for was done, 1 when something failed (each reason on stderr), 2 for a command
// line that cannot run, 128 + the signal's number when Ctrl+C or SIGTERM stopped it.
int BatchMain(int argc, char** argv);

}  // namespace korvex::batch
