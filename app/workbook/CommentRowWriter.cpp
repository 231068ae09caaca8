/*
 * Chooses the export format from the path's extension alone, compared in lower case, so "a.CSV"
 * gives CSV and a name without an extension gives a workbook.
 */
#include "app/workbook/CommentRowWriter.h"

#include "app/workbook/CommentCsv.h"
#include "app/workbook/CommentWorkbook.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace korvex::app {

std::unique_ptr<CommentRowWriter> WriterForPath(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // Taking unsigned char matters: tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".csv")
        return std::make_unique<CommentCsv>();
    return std::make_unique<CommentWorkbook>();
}

}  // namespace korvex::app
