#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A thin owner of an SQLite connection and its prepared statements. Every failure keeps SQLite's
// result code and message, so that the caller can tell a locked file from a damaged one from a full
// disk.
namespace korvex::journal {

struct SqliteError {
    int code = SQLITE_OK;  // the primary result code (SQLITE_CORRUPT, SQLITE_FULL, ...)
    std::string message;
    int systemError = 0;  // the errno behind it, when the system refused something (ENOSPC, EROFS, ...)

    bool Failed() const { return code != SQLITE_OK; }
};

class SqliteStatement;

class SqliteDatabase {
public:
    // Opens (and with `create`, creates) the database file; the error says why it could not.
    static std::optional<SqliteDatabase> Open(const std::filesystem::path& file, bool create, SqliteError& error);

    // Runs statements that return no rows.
    SqliteError Execute(std::string_view sql);
    // A statement that the caller steps through; empty with the error when it does not compile.
    std::optional<SqliteStatement> Prepare(std::string_view sql, SqliteError& error);

    std::int64_t LastInsertId() const { return sqlite3_last_insert_rowid(handle_.get()); }
    int Changes() const { return sqlite3_changes(handle_.get()); }
    SqliteError LastError() const;
    sqlite3* get() const { return handle_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
    };
    explicit SqliteDatabase(sqlite3* handle) : handle_(handle) {}
    std::unique_ptr<sqlite3, Closer> handle_;
};

class SqliteStatement {
public:
    // Binds by 1-based position; texts are copied by SQLite.
    void Bind(int position, std::string_view text);
    void Bind(int position, std::int64_t value);
    void BindNull(int position);

    // True while a row is there; false at the end or on an error, which `Error` then holds.
    bool Step();
    // Makes the statement ready to run again, bindings cleared.
    void Reset();
    const SqliteError& Error() const { return error_; }

    std::string Text(int column) const;
    std::int64_t Integer(int column) const { return sqlite3_column_int64(handle_.get(), column); }
    bool IsNull(int column) const { return sqlite3_column_type(handle_.get(), column) == SQLITE_NULL; }

private:
    friend class SqliteDatabase;
    struct Finaliser {
        void operator()(sqlite3_stmt* handle) const { sqlite3_finalize(handle); }
    };
    SqliteStatement(sqlite3_stmt* handle, sqlite3* database) : handle_(handle), database_(database) {}
    std::unique_ptr<sqlite3_stmt, Finaliser> handle_;
    sqlite3* database_;
    SqliteError error_;
};

}  // namespace korvex::journal
