#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace korvex::platform {

// Runs `call` on the window's thread, whole, after every call posted before it, and waits until it
// has run. On the window's thread it runs at once. When the calling worker is asked to stop before
// the call has started, the call is dropped and false is returned; a call that has started always
// finishes. This is the only way workers touch widgets.
bool RunOnWindowThread(std::function<void()> call);

// Hands `call` to the window's thread without waiting for it: it runs in order with the calls
// posted before it, also when the calling worker has been asked to stop meanwhile, and is dropped
// when `context` (a widget the call works on) is destroyed first. For the last writes of a stopped
// worker and for messages a worker must not wait on.
void PostToWindowThread(QObject* context, std::function<void()> call);

// A worker's report to the window, handed over without waiting (a queued call): it runs on the
// window's thread in order with everything posted before it, unless the calling worker has been
// asked to stop by then or `context` has been destroyed. `context` may go at any time.
void ReportToWindowThread(const QPointer<QObject>& context, std::function<void()> call);

}  // namespace korvex::platform
