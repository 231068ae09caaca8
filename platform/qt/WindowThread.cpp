/*
 * Lets worker threads have calls run on the application's thread by queueing them in its event
 * loop. One path waits for the call and can withdraw it before it begins; the other two return at
 * once and differ in what cancels the call. A queued call gets its turn only while that loop runs.
 */
#include "platform/qt/WindowThread.h"

#include "platform/core/Worker.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

namespace korvex::platform {

namespace {

// Shared by the waiting worker and the queued lambda, since a worker that gives up may return
// before the lambda's turn. The state goes from Pending to Running to Done, or from Pending to
// Dropped, and changes only under the mutex.
struct PostedCall {
    enum class State { Pending, Running, Done, Dropped };
    std::mutex mutex;
    std::condition_variable_any changed;
    State state = State::Pending;
    std::function<void()> call;
};

bool OnApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

bool RunOnWindowThread(std::function<void()> call)
{
    // Queueing from this thread and then waiting would block the very loop that has to run the
    // call.
    if (OnApplicationThread()) {
        call();
        return true;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || StopRequested())
        return false;

    auto posted = std::make_shared<PostedCall>();
    posted->call = std::move(call);
    QMetaObject::invokeMethod(
        app,
        [posted] {
            {
                std::lock_guard lock(posted->mutex);
                if (posted->state != PostedCall::State::Pending)
                    return;
                posted->state = PostedCall::State::Running;
            }
            posted->call();
            {
                std::lock_guard lock(posted->mutex);
                posted->state = PostedCall::State::Done;
                // Emptied before the lock is released, so whatever the call captured is gone by
                // the time the waiting worker returns.
                posted->call = nullptr;
            }
            posted->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(posted->mutex);
    posted->changed.wait(lock, CurrentStopToken(), [&] { return posted->state == PostedCall::State::Done; });
    // The wait ended through the stop request. Marking the call Dropped under the same lock makes
    // the queued lambda return without running it.
    if (posted->state == PostedCall::State::Pending) {
        posted->state = PostedCall::State::Dropped;
        return false;
    }
    // A call already running finishes; it is a single widget update and cannot wait on us.
    posted->changed.wait(lock, [&] { return posted->state == PostedCall::State::Done; });
    return true;
}

void PostToWindowThread(QObject* context, std::function<void()> call)
{
    if (context)
        QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

void ReportToWindowThread(const QPointer<QObject>& context, std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The stop is asked for on the window's thread, so testing it there, when the call's turn has
    // come, tells exactly whether the stop came first.
    QMetaObject::invokeMethod(
        app,
        [context, stop = CurrentStopToken(), call = std::move(call)] {
            if (context && !stop.stop_requested())
                call();
        },
        Qt::QueuedConnection);
}

}  // namespace korvex::platform
