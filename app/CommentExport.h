#pragma once

namespace korvex::app {

class MainWindow;

// "导出": asks for a file, then writes the CommentList rows that pass the export filter into a
// workbook, or a CSV file when the name ends in ".csv", on a worker while the progress window shows
// how far it got and "导出" is disabled, and says how it went. The rows, the keywords and the ticks
// are taken as they are at the click: clearing or filling the list meanwhile changes nothing in the
// file.
void ExportComments(MainWindow& window);

}  // namespace korvex::app
