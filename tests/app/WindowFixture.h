#pragma once

#include "PumpUntil.h"
#include "ScriptedDialogs.h"
#include "app/ApplicationState.h"
#include "app/MainWindow.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/Worker.h"

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace korvex::test {

inline QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// A main window over a fresh run directory, with scripted dialogs.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runDirectory.isValid());
        platform::SetRunDirectory(runDirectory.path().toStdString());
        OpenWindow();
    }

    void TearDown() override
    {
        // The workers the window started report to it: they end before it goes.
        platform::StopAllWorkers();
        window.reset();
        platform::SetRunDirectory({});
    }

    void OpenWindow() { window = std::make_unique<app::MainWindow>(state); }

    // Closes the window as the user would (its texts are saved) and opens a new one.
    void Restart()
    {
        window->close();
        window.reset();
        state.browserReady = false;
        OpenWindow();
    }

    // Clicks a button whose work runs on a worker, then lets the window run until the button is
    // enabled again: the worker has ended and the window has taken its report. False when that did
    // not happen within PumpUntil's bound.
    bool ClickAndWait(const char* name)
    {
        auto* button = Find<QPushButton>(name);
        QTest::mouseClick(button, Qt::LeftButton);
        return PumpUntil([button] { return button->isEnabled(); });
    }

    template <typename Control>
    Control* Find(const char* name)
    {
        return window->findChild<Control*>(QString::fromUtf8(name));
    }

    QTemporaryDir runDirectory;
    ScriptedDialogs dialogs;
    app::ApplicationState state;
    std::unique_ptr<app::MainWindow> window;
};

}  // namespace korvex::test
