/*
 * Runs a Python reader script in a child process, collects the JSON it prints and turns that into
 * the plain structs the tests compare. Both readers take the same path: script and file name go to
 * the child, its standard output comes back as one string, and RapidJSON parses it. Failures are
 * folded into an empty result, so a test has to check the sheet count or the optional before it
 * looks at contents.
 */
#include "tests/app/workbook/WorkbookReader.h"

#include <rapidjson/document.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace korvex::app::testing {

namespace {

// Runs the reader script without a shell and returns what it printed, if it ended well.
std::optional<std::string> RunReader(std::string script, const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    // execv takes an array of mutable char pointers, so the arguments are local strings that stay
    // alive until the child has started; script is taken by value for the same reason.
    std::string python = "/usr/bin/python3";
    std::string workbook = path;
    char* argv[] = {python.data(), script.data(), workbook.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execv(argv[0], argv);
        // Reached only when execv failed. _exit ends the child at once, so it never goes on to run
        // the tests a second time, and the non-zero status becomes nullopt in the parent.
        _exit(127);
    }
    // The parent has to give up its own write end, or the read loop below would never see the end
    // of the output.
    close(fds[1]);
    std::string output;
    char buffer[4096];
    // Read to the end before waiting: a child with more output than the pipe holds blocks until
    // someone reads, and would never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal counts as failed too, and whatever it had printed by then is
    // dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

}  // namespace

std::vector<ReadSheet> ReadWorkbook(const std::string& path)
{
    const auto output = RunReader(KORVEX_WORKBOOK_READER, path);
    if (!output)
        return {};
    rapidjson::Document document;
    document.Parse(output->c_str(), output->size());
    if (document.HasParseError() || !document.IsObject())
        return {};
    std::vector<ReadSheet> sheets;
    for (const auto& sheetJson : document["sheets"].GetArray()) {
        ReadSheet sheet;
        sheet.name = sheetJson["name"].GetString();
        for (const auto& rowJson : sheetJson["rows"].GetArray()) {
            std::vector<ReadCell> row;
            for (const auto& cellJson : rowJson.GetArray()) {
                ReadCell cell;
                // A JSON null leaves the value as nullopt, which keeps an empty cell apart from an
                // empty text. The explicit length keeps embedded NUL characters.
                if (cellJson["value"].IsString())
                    cell.value = std::string(cellJson["value"].GetString(), cellJson["value"].GetStringLength());
                cell.type = cellJson["type"].GetString();
                cell.format = cellJson["format"].GetString();
                row.push_back(std::move(cell));
            }
            sheet.rows.push_back(std::move(row));
        }
        // Chart fields may be null, such as the direction of a chart that is no bar chart; they
        // become "".
        const auto text = [](const rapidjson::Value& value) {
            return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : std::string();
        };
        for (const auto& chartJson : sheetJson["charts"].GetArray()) {
            ReadChart chart{text(chartJson["kind"]), text(chartJson["direction"]), {}};
            for (const auto& seriesJson : chartJson["series"].GetArray())
                chart.series.push_back({text(seriesJson["categories"]), text(seriesJson["values"])});
            sheet.charts.push_back(std::move(chart));
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

std::vector<std::vector<std::string>> Values(const ReadSheet& sheet)
{
    std::vector<std::vector<std::string>> values;
    for (const auto& row : sheet.rows) {
        std::vector<std::string> texts;
        for (const auto& cell : row)
            texts.push_back(cell.value.value_or(""));
        values.push_back(std::move(texts));
    }
    return values;
}

std::optional<ReadCsvFile> ReadCsv(const std::string& path)
{
    const auto output = RunReader(KORVEX_CSV_READER, path);
    if (!output)
        return std::nullopt;
    rapidjson::Document document;
    document.Parse(output->c_str(), output->size());
    if (document.HasParseError() || !document.IsObject())
        return std::nullopt;
    ReadCsvFile file;
    file.byteOrderMark = document["bom"].GetBool();
    for (const auto& rowJson : document["rows"].GetArray()) {
        std::vector<std::string> row;
        for (const auto& field : rowJson.GetArray())
            row.emplace_back(field.GetString(), field.GetStringLength());
        file.rows.push_back(std::move(row));
    }
    return file;
}

}  // namespace korvex::app::testing
