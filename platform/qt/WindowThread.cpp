#include "platform/qt/WindowThread.h"

#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace korvex::platform {

namespace {

void PumpWindowEvents(std::int64_t maxMs)
{
    if (maxMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(maxMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // A stop (the window closing) ends the wait at once rather than when the timer fires.
    const std::stop_callback quitOnStop(CurrentStopToken(), [&loop] {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
}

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

void RegisterWindowThread()
{
    SetWindowEventPump(std::this_thread::get_id(), &PumpWindowEvents);
}

bool RunOnWindowThread(std::function<void()> call)
{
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
                posted->call = nullptr;
            }
            posted->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(posted->mutex);
    posted->changed.wait(lock, CurrentStopToken(), [&] { return posted->state == PostedCall::State::Done; });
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

}  // namespace korvex::platform
