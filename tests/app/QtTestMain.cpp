/*
 * Runs the GoogleTest cases under one QApplication, built first because the widgets they create
 * need it to exist already.
 */
#include "devtools/cdp/Automation.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // As the program does at start.
    korvex::devtools::AutomationSettings automation;
    automation.debuggerOff = true;
    korvex::devtools::InitAutomation(automation);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
