/*
 * Builds the whole region table as one string, then writes it through a PendingFile, whose
 * destructor removes the temporary file on an early return.
 */
#include "app/workbook/RegionSummaryCsv.h"

#include "app/workbook/CommentCsv.h"
#include "app/workbook/PendingFile.h"

#include <cstdio>

namespace korvex::app {

namespace {

std::string Record(const std::vector<std::string>& fields)
{
    std::string record;
    for (const std::string& field : fields)
        record += (record.empty() ? "" : ",") + CsvField(field);
    return record + "\r\n";
}

// `share` is a fraction: 0.245 becomes "24.50%".
std::string Percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", share * 100);
    return text;
}

}  // namespace

bool WriteRegionSummaryCsv(const std::string& path, const std::vector<stats::RegionRow>& table)
{
    PendingFile pending;
    if (!pending.Create(path))
        return false;
    std::string text = "\xEF\xBB\xBF" + Record({"地区", "评论数", "占比"});
    for (const stats::RegionRow& row : table)
        text += Record({row.name, std::to_string(row.comments), Percent(row.share)});
    std::FILE* file = std::fopen(pending.TemporaryPath().c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed first, even after a short write, and the result of fclose counts because
    // buffered bytes may fail only there. Commit runs only when both went well.
    return std::fclose(file) == 0 && written && pending.Commit();
}

}  // namespace korvex::app
