#pragma once

#include <string>
#include <vector>

namespace korvex::devtools {

// Runs a program with `arguments` (the program first, looked up in $PATH when it has no slash; no
// shell) with standard input from /dev/null and standard output and error into one pipe, and
// returns everything it wrote, read to the very end of the output.
//
// With `timeoutMs` above 0 the program (with its process group) is asked to end with SIGTERM once
// that time has passed, and killed when it has not ended after a grace period; the output that
// arrived until then is returned. A stop request to the calling worker ends it the same way at
// once. On the window's thread window events keep being processed while it waits.
// An empty vector or a program that cannot be started gives empty text.
std::string RunHiddenCommand(const std::vector<std::string>& arguments, int timeoutMs = 0);

}  // namespace korvex::devtools
