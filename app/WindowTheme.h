#pragma once

class QApplication;

namespace korvex::app {

// Applies the theme carried in the program's resources; without it the window keeps Qt's look.
void ApplyWindowTheme(QApplication& application);

}  // namespace korvex::app
