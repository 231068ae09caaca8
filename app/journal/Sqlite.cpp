/*
 * Wraps SQLite's C calls so that failures come back as SqliteError values and handles are freed by
 * their owners. An open connection prepares statements; each is bound, stepped until Step returns
 * false, and reset before its next use. Error text is read right after the failing call, since a
 * later call on the connection replaces it.
 */
#include "app/journal/Sqlite.h"

namespace korvex::journal {

namespace {

SqliteError ErrorOf(sqlite3* database, int code)
{
    // The low byte is the primary code: an extended 266 (SQLITE_IOERR_READ) becomes 10
    // (SQLITE_IOERR).
    return {code & 0xFF, database ? sqlite3_errmsg(database) : sqlite3_errstr(code),
            database ? sqlite3_system_errno(database) : 0};
}

}  // namespace

std::optional<SqliteDatabase> SqliteDatabase::Open(const std::filesystem::path& file, bool create,
                                                   SqliteError& error)
{
    sqlite3* handle = nullptr;
    // NOMUTEX leaves locking to the caller: two threads must not use the connection or its
    // statements at once.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
    // SQLite usually returns a handle even when opening fails, so it is owned before the check and
    // closed on that path too.
    SqliteDatabase database(handle);
    if (code != SQLITE_OK) {
        error = ErrorOf(handle, code);
        return std::nullopt;
    }
    sqlite3_extended_result_codes(handle, 1);
    error = {};
    return database;
}

SqliteError SqliteDatabase::Execute(std::string_view sql)
{
    const std::string text(sql);
    const int code = sqlite3_exec(handle_.get(), text.c_str(), nullptr, nullptr, nullptr);
    return code == SQLITE_OK ? SqliteError{} : ErrorOf(handle_.get(), code);
}

std::optional<SqliteStatement> SqliteDatabase::Prepare(std::string_view sql, SqliteError& error)
{
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v2(handle_.get(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    // Empty or comment-only text gives SQLITE_OK with no statement, hence the second test.
    if (code != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        error = code == SQLITE_OK ? SqliteError{SQLITE_MISUSE, "empty statement"} : ErrorOf(handle_.get(), code);
        return std::nullopt;
    }
    error = {};
    return SqliteStatement(statement, handle_.get());
}

SqliteError SqliteDatabase::LastError() const
{
    return ErrorOf(handle_.get(), sqlite3_extended_errcode(handle_.get()));
}

void SqliteStatement::Bind(int position, std::string_view text)
{
    sqlite3_bind_text64(handle_.get(), position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::Bind(int position, std::int64_t value)
{
    sqlite3_bind_int64(handle_.get(), position, value);
}

void SqliteStatement::BindNull(int position)
{
    sqlite3_bind_null(handle_.get(), position);
}

bool SqliteStatement::Step()
{
    const int code = sqlite3_step(handle_.get());
    if (code == SQLITE_ROW)
        return true;
    error_ = code == SQLITE_DONE ? SqliteError{} : ErrorOf(database_, code);
    return false;
}

void SqliteStatement::Reset()
{
    sqlite3_reset(handle_.get());
    // sqlite3_reset keeps the bindings; once cleared, a parameter not bound again is NULL.
    sqlite3_clear_bindings(handle_.get());
    error_ = {};
}

std::string SqliteStatement::Text(int column) const
{
    // Fetched before the byte count, as the fetch may convert the value and change its length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_.get(), column));
    if (!text)
        return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(handle_.get(), column)));
}

}  // namespace korvex::journal
