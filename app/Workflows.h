#pragma once

namespace korvex::app {

class MainWindow;

// Connects the window's buttons and list to the workflows behind them.
void ConnectWorkflows(MainWindow& window);

}  // namespace korvex::app
