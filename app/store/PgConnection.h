#pragma once

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex::store {

// A statement's parameters, in order ($1, $2, …); an empty one is SQL NULL. Every value reaches the
// server as a parameter, never as part of the statement's text.
using Params = std::vector<std::optional<std::string>>;

// The result of one statement, freed with it.
class PgResult {
public:
    explicit PgResult(PGresult* result = nullptr) : result_(result, &PQclear) {}

    // The statement ran (with or without rows).
    bool Ok() const;
    int Rows() const { return result_ ? PQntuples(result_.get()) : 0; }
    std::string Text(int row, int column) const;
    bool Null(int row, int column) const;
    long long Integer(int row, int column) const;  // 0 for NULL or text that is no number
    // The server's SQLSTATE ("40001", "23505"…); empty when there is none.
    std::string SqlState() const;

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// One connection to a PostgreSQL server through libpq, used by one thread at a time. The
// connection text is libpq's (a postgresql:// URI or key=value pairs, TLS as its sslmode says);
// it holds the password, so it is never logged or shown: Described() gives it without one.
class PgConnection {
public:
    // Connects within kConnectSeconds unless the text sets its own connect_timeout. `problem` gets
    // why not, in one line for the user; the log gets the server's words.
    static std::optional<PgConnection> Connect(const std::string& connection, std::string& problem);

    // Runs one statement; its failure reaches the log with the statement's first words and is kept
    // for LastError.
    PgResult Run(const char* sql, const Params& params = {});
    // Runs statements that return no rows, each alone; false at the first that fails.
    bool RunAll(std::initializer_list<const char*> statements);

    // The last failure in one line (libpq's words), for logs and users.
    const std::string& LastError() const { return lastError_; }
    bool Broken() const;

    static constexpr const char* kConnectSeconds = "10";

private:
    explicit PgConnection(PGconn* connection) : connection_(connection, &PQfinish) {}

    std::unique_ptr<PGconn, decltype(&PQfinish)> connection_;
    std::string lastError_;
};

// "postgresql://korvex:***@db.example:5432/korvex?sslmode=require": what a connection text points at,
// for the log and the user. The password is never part of it; a text libpq cannot read is shown as
// such, not as itself.
std::string Described(const std::string& connection);

// libpq's message in one line: its lines joined, blanks trimmed.
std::string OneLine(const std::string& message);

}  // namespace korvex::store
