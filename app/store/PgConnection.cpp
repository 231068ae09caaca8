#include "app/store/PgConnection.h"

#include "platform/core/Log.h"

#include <cstdlib>
#include <map>

namespace korvex::store {

namespace {

const char* kLog = "store";

// The options of a connection text as libpq reads them; none when it cannot read it.
std::optional<std::map<std::string, std::string>> Parsed(const std::string& connection)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    // libpq's parse message may quote the text, password and all: it is not kept.
    PQfreemem(error);
    if (!options)
        return std::nullopt;
    std::map<std::string, std::string> values;
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val)
            values[option->keyword] = option->val;
    PQconninfoFree(options);
    return values;
}

// The server's notices ("relation … already exists, skipping") are for the log, not the terminal.
void LogNotice(void*, const char* message)
{
    platform::LogDebug(kLog, OneLine(message));
}

std::string FirstWords(const char* sql)
{
    std::string words;
    for (const char* c = sql; *c && words.size() < 60; ++c)
        words += (*c == '\n' || *c == '\t') ? ' ' : *c;
    return OneLine(words);
}

}  // namespace

bool PgResult::Ok() const
{
    if (!result_)
        return false;
    const ExecStatusType status = PQresultStatus(result_.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::string PgResult::Text(int row, int column) const
{
    if (!result_ || row >= Rows() || column >= PQnfields(result_.get()))
        return {};
    return {PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

bool PgResult::Null(int row, int column) const
{
    return !result_ || row >= Rows() || PQgetisnull(result_.get(), row, column) != 0;
}

long long PgResult::Integer(int row, int column) const
{
    const std::string text = Text(row, column);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' ? value : 0;
}

std::string PgResult::SqlState() const
{
    const char* state = result_ ? PQresultErrorField(result_.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

std::optional<PgConnection> PgConnection::Connect(const std::string& connection, std::string& problem)
{
    const std::string described = Described(connection);
    const std::optional<std::map<std::string, std::string>> options = Parsed(connection);
    if (!options) {
        problem = "存储库的连接串无法解析（应为 postgresql://用户@主机:端口/库名，或 key=value 的形式）";
        platform::LogInfo(kLog, "the store's connection text could not be parsed");
        return std::nullopt;
    }
    // Earlier keywords are overridden by what the connection text itself says.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {kConnectSeconds, "korvex", connection.c_str(), nullptr};
    PgConnection opened(PQconnectdbParams(keywords, values, 1));
    PGconn* raw = opened.connection_.get();
    if (raw && PQstatus(raw) == CONNECTION_OK) {
        PQsetNoticeProcessor(raw, &LogNotice, nullptr);
        // Every text goes in and comes out as UTF-8, whatever the server's or database's default.
        if (PQsetClientEncoding(raw, "UTF8") != 0) {
            problem = "存储库不接受 UTF-8 编码：" + described;
            platform::LogError(kLog, problem + " [" + OneLine(PQerrorMessage(raw)) + "]");
            return std::nullopt;
        }
        platform::LogInfo(kLog, "connected to " + described);
        return opened;
    }
    const std::string cause = raw ? OneLine(PQerrorMessage(raw)) : "out of memory";
    // The user is told in one line of their own; the log keeps the server's words beside it.
    platform::LogInfo(kLog, "could not connect to " + described + ": " + cause);
    const auto user = options->find("user");
    const std::string who = user != options->end() ? "用户 " + user->second + " 的" : "";
    if (raw && PQconnectionNeedsPassword(raw))
        problem = "存储库要求" + who + "密码，连接串里没有给出：" + described;
    else if (raw && PQconnectionUsedPassword(raw) && cause.find("password authentication failed") != std::string::npos)
        problem = "存储库拒绝了" + who + "密码，请检查连接串中的密码：" + described;
    else
        problem = "无法连接存储库 " + described + "：" + cause;
    return std::nullopt;
}

PgResult PgConnection::Run(const char* sql, const Params& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::optional<std::string>& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    PgResult result(PQexecParams(connection_.get(), sql, static_cast<int>(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0));
    if (!result.Ok()) {
        lastError_ = OneLine(PQerrorMessage(connection_.get()));
        platform::LogWarning(kLog, "\"" + FirstWords(sql) + "…\" failed: " + lastError_);
    }
    return result;
}

bool PgConnection::RunAll(std::initializer_list<const char*> statements)
{
    for (const char* sql : statements)
        if (!Run(sql).Ok())
            return false;
    return true;
}

bool PgConnection::Broken() const
{
    return PQstatus(connection_.get()) != CONNECTION_OK;
}

std::string Described(const std::string& connection)
{
    const std::optional<std::map<std::string, std::string>> options = Parsed(connection);
    if (!options)
        return "（无法解析的连接串）";
    const auto value = [&](const char* key) {
        const auto found = options->find(key);
        return found == options->end() ? std::string() : found->second;
    };
    std::string text = "postgresql://";
    if (!value("user").empty())
        text += value("user") + (value("password").empty() ? "" : ":***") + "@";
    text += value("host").empty() ? value("hostaddr") : value("host");
    if (!value("port").empty())
        text += ":" + value("port");
    text += "/" + value("dbname");
    if (!value("sslmode").empty())
        text += "?sslmode=" + value("sslmode");
    return text;
}

std::string OneLine(const std::string& message)
{
    std::string line;
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find('\n', start);
        if (end == std::string::npos)
            end = message.size();
        std::string part = message.substr(start, end - start);
        const auto first = part.find_first_not_of(" \t\r");
        const auto last = part.find_last_not_of(" \t\r");
        if (first != std::string::npos)
            line += (line.empty() ? "" : " / ") + part.substr(first, last - first + 1);
        start = end + 1;
    }
    return line;
}

}  // namespace korvex::store
