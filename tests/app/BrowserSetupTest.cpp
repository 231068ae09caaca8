#include "WorkflowFixture.h"
#include "app/ProgressStatusLine.h"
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
        korvex::test::ScopedEnvironment environment;
        environment.Set("KORVEX_DEVTOOLS_PORT", std::to_string(port));
        Find<QLineEdit>("编辑框_谷歌浏览器")->setText(path);
        dialogs.messages.clear();
        QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);
    }
};

TEST_F(BrowserSetupTest, AFailedInitialisationTellsTheUserWhy)
{
    const QString exitsAtOnce = runDirectory.filePath("chrome");
    {
        QFile script(exitsAtOnce);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The sample service listens on its port and answers "/json/version" with no browser.
    const int held = service.Port();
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
        EXPECT_TRUE(Find<QPushButton>("按钮1")->isEnabled());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Error);
        const QString status = Find<korvex::app::ProgressStatusLine>("状态栏")->FullText();
        EXPECT_TRUE(status.endsWith(Utf8("浏览器初始化失败（端口 %1）：").arg(c.port) + c.message))
            << status.toStdString();
    }
}

// A collection holds the page while the user initialises again and then closes the window: the
// window's wait for the page ends with the window, not with the collection's step.
TEST_F(BrowserSetupTest, ClosingTheWindowEndsItsWaitForThePageAtOnce)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::atomic<bool> releasedByTimeOut{false};
    std::thread collection([&] {
        std::optional<korvex::devtools::PageSession::Lease> lease = state.browser.Acquire();
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        releasedByTimeOut = !changed.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }

    std::stop_source closing;
    korvex::platform::ScopedStopToken windowThread(closing.get_token());
    QObject::connect(window.get(), &korvex::app::MainWindow::Closing, [&] { closing.request_stop(); });
    window->show();
    QTimer::singleShot(100, window.get(), [&] { window->close(); });
    Initialise(QStringLiteral("/usr/bin/chromium"), korvex::test::UnusedPort());

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    collection.join();
    EXPECT_TRUE(closing.stop_requested());
    EXPECT_FALSE(releasedByTimeOut) << "the wait lasted until the page was given up";
    EXPECT_FALSE(state.browserReady);
    EXPECT_TRUE(dialogs.messages.empty());
}
