#pragma once

namespace korvex::app {

class MainWindow;

// "导出": asks for a file, writes the CommentList rows that pass the export filter into a workbook,
// or a CSV file when the name ends in ".csv", while the progress window shows how far it got, and
// says how it went. Runs on the window's thread
// and processes pending window events once per exported row.
void ExportComments(MainWindow& window);

}  // namespace korvex::app
