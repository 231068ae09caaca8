#pragma once

#include <QString>

class QWidget;

namespace korvex::app {

inline constexpr const char* kEditBoxSection = "编辑框";
// The radio buttons and check boxes, by name: "1" ticked, "0" not.
inline constexpr const char* kOptionSection = "选项";

// A stored value keeps line breaks as "><br><" and double quotes as "#引号".
QString EscapeSettingText(const QString& text);
QString UnescapeSettingText(const QString& text);

// Writes the text of every edit box of the window under its name, also when it is empty, and
// whether each of its radio buttons and check boxes is ticked.
void SaveEditTexts(QWidget* window);

// Gives every edit box that has a non-empty stored value that value; the others keep their text.
// Radio buttons and check boxes with a stored value take it.
void RestoreEditTexts(QWidget* window);

}  // namespace korvex::app
