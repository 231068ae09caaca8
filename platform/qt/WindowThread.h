#pragma once

#include <functional>

namespace korvex::platform {

// Makes the calling thread (which must run the QApplication) the window's thread: pauses on it
// keep window events flowing from now on.
void RegisterWindowThread();

// Runs `call` on the window's thread, whole, after every call posted before it, and waits until it
// has run. On the window's thread it runs at once. When the calling worker is asked to stop before
// the call has started, the call is dropped and false is returned; a call that has started always
// finishes. This is the only way workers touch widgets.
bool RunOnWindowThread(std::function<void()> call);

}  // namespace korvex::platform
