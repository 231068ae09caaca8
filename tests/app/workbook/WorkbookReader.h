#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvex::app::testing {

struct ReadCell {
    std::optional<std::string> value;  // nullopt for an empty cell
    std::string type;                  // openpyxl's data type: "s" text, "n" number or empty
    std::string format;                // the number format
};

// A chart of a sheet: its kind as the file names it ("barChart"), a bar chart's direction ("bar"
// horizontal, "col" vertical, empty for other kinds), and each series' cell ranges.
struct ReadChart {
    struct Series {
        std::string categories;  // "统计!$A$2:$A$5"
        std::string values;
    };
    std::string kind;
    std::string direction;
    std::vector<Series> series;
};

struct ReadSheet {
    std::string name;
    std::vector<std::vector<ReadCell>> rows;
    std::vector<ReadChart> charts;
};

// Reads a workbook back with openpyxl (an independent reader) through /usr/bin/python3.
// Empty when the workbook cannot be read.
std::vector<ReadSheet> ReadWorkbook(const std::string& path);

struct ReadCsvFile {
    bool byteOrderMark = false;
    std::vector<std::vector<std::string>> rows;
};

// Reads a CSV export back with Python's csv module (strict), as UTF-8 after an optional mark.
// Empty when the file cannot be read that way.
std::optional<ReadCsvFile> ReadCsv(const std::string& path);

// The cell values of a sheet, an empty cell as "".
std::vector<std::vector<std::string>> Values(const ReadSheet& sheet);

}  // namespace korvex::app::testing
