#pragma once

namespace korvex::app {

class MainWindow;

// Asks for a text file and appends one VideoList row per line: number, number again, the id as it
// stands, "导入完成", each written to the journal. An id the list already holds (or an earlier line
// of the file gave) is skipped. A file that cannot be read counts as empty.
void ImportVideoIds(MainWindow& window);

}  // namespace korvex::app
