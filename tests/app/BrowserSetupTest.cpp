/*
 * Presses the initialisation button under conditions where no browser can come up, and checks what
 * the user sees. One test runs through the failures and compares the message, the status line and
 * the button. The other has a second thread hold the browser page, so that the initialisation must
 * wait, and then closes the window. That thread and the test work together through a mutex, a
 * condition variable and two flags.
 */
#include "WorkflowFixture.h"
#include "app/ProgressStatusLine.h"
#include "platform/core/Worker.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/UnusedPort.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using korvex::test::Utf8;

// "1 初始化浏览器" against what a user may have on the machine. No browser is started here.
class BrowserSetupTest : public korvex::test::WorkflowFixture {
protected:
    void Initialise(const QString& path, int port)
    {
        // Lives until ClickAndWait has returned, so the port stays set for the whole
        // initialisation.
        korvex::test::ScopedEnvironment environment;
        environment.Set("KORVEX_DEVTOOLS_PORT", std::to_string(port));
        Find<QLineEdit>("编辑框_谷歌浏览器")->setText(path);
        // Emptied for each case, so that a count of one means this case's own message.
        dialogs.messages.clear();
        ASSERT_TRUE(ClickAndWait("按钮1"));
    }
};

TEST_F(BrowserSetupTest, AFailedInitialisationTellsTheUserWhy)
{
    const QString exitsAtOnce = runDirectory.filePath("chrome");
    {
        // The inner block closes the file before it is run; Linux refuses to execute a file that
        // is still open for writing.
        QFile script(exitsAtOnce);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The sample service listens on its port and answers "/json/version" with no browser.
    const int held = service.Port();
    // In order: no path, a path where nothing exists, a program that starts and exits at once, and
    // a port that another server already holds.
    const struct {
        QString path;
        int port;
        QString message;
    } cases[] = {
        {QString(), korvex::test::UnusedPort(), Utf8("未找到浏览器，请先点击“获取”或填写路径")},
        {runDirectory.filePath("missing/chrome"), korvex::test::UnusedPort(), Utf8("未找到浏览器，请先点击“获取”或填写路径")},
        {exitsAtOnce, korvex::test::UnusedPort(), Utf8("浏览器启动后立即退出，请检查浏览器路径后重试")},
        {QStringLiteral("/usr/bin/chromium"), held,
         Utf8("端口 %1 已被其他程序占用，它不是浏览器的调试端口；请关闭该程序，或在配置中更换 DevToolsPort").arg(held)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Initialise(c.path, c.port);
        EXPECT_FALSE(state.browserReady);
        // The button must be usable again, so the user can correct the path and retry.
        EXPECT_TRUE(Find<QPushButton>("按钮1")->isEnabled());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Error);
        const QString status = Find<korvex::app::ProgressStatusLine>("状态栏")->FullText();
        // Only the end of the line is compared, so text in front of it does not matter. The port
        // goes into the first part alone, before the message is added.
        EXPECT_TRUE(status.endsWith(Utf8("浏览器初始化失败（端口 %1）：").arg(c.port) + c.message))
            << status.toStdString();
    }
}

// A collection holds the page while the user initialises again: the window goes on meanwhile, the
// button stays disabled, and closing the window ends the initialisation's wait for the page at once,
// with nothing more said.
TEST_F(BrowserSetupTest, TheWindowGoesOnWhileTheInitialisationWaitsAndClosingEndsIt)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::atomic<bool> releasedByTimeOut{false};
    std::thread collection([&] {
        std::optional<korvex::devtools::PageSession::Lease> lease = state.browser.Acquire();
        // The lease is kept until the thread ends, which keeps the initialisation waiting for the
        // page.
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        // wait_for returns the value of `release`, so false means that 60 seconds passed without
        // the test letting go.
        releasedByTimeOut = !changed.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        // The button is clicked only once the page is certainly held; otherwise the initialisation
        // could get it first.
        changed.wait(lock, [&] { return holding; });
    }

    korvex::test::ScopedEnvironment environment;
    environment.Set("KORVEX_DEVTOOLS_PORT", std::to_string(korvex::test::UnusedPort()));
    Find<QLineEdit>("编辑框_谷歌浏览器")->setText(QStringLiteral("/usr/bin/chromium"));
    window->show();
    QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);
    EXPECT_FALSE(Find<QPushButton>("按钮1")->isEnabled());
    bool timerFired = false;
    // The timer can fire only if the click has returned and events are being handled, which shows
    // that the window is not blocked.
    QTimer::singleShot(10, window.get(), [&] { timerFired = true; });
    ASSERT_TRUE(korvex::test::PumpUntil([&] { return timerFired; }));
    EXPECT_TRUE(korvex::platform::IsWorkerRunning(state.browserSetupWorker)) << "it waits for the page";

    window->close();
    // Checked while the other thread still holds the page, so the worker must have ended because
    // of the closing and not because the page came free.
    const bool ended = korvex::test::PumpUntil(
        [&] { return !korvex::platform::IsWorkerRunning(state.browserSetupWorker); }, std::chrono::seconds(30));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // Joined before releasedByTimeOut is read and before the mutex and flags that the thread uses
    // go out of scope.
    collection.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(releasedByTimeOut) << "the wait lasted until the page was given up";
    // Delivers what is still queued for the window, so that a late message would be caught by the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.browserReady);
    EXPECT_TRUE(dialogs.messages.empty());
}
