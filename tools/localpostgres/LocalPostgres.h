#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvex::localpostgres {

// A PostgreSQL server of Debian's packages for the tests and benchmarks of the shared store: a
// cluster made with initdb in a temporary folder, listening on 127.0.0.1 at a free port with
// password authentication for the user kUser, stopped and removed with this object, and ended with
// this process however it ends. The server refuses to run as root, so under root it runs as the
// unprivileged user `nobody`.
class LocalPostgres {
public:
    static constexpr const char* kUser = "korvex";

    // `durable`: commits wait for the disk as a production server's do (benchmarks); tests need not.
    explicit LocalPostgres(bool durable = false);
    ~LocalPostgres();
    LocalPostgres(const LocalPostgres&) = delete;
    LocalPostgres& operator=(const LocalPostgres&) = delete;

    bool Started() const { return started_; }
    // Why it did not start, with the tools' own output.
    const std::string& Problem() const { return problem_; }
    int Port() const { return port_; }
    const std::string& Password() const { return password_; }

    // The connection text of database `database` on this server, with `password`.
    std::string Connection(const std::string& database, const std::string& password) const;
    std::string Connection(const std::string& database) const { return Connection(database, password_); }

    // Creates an empty database; false (and Problem says why) when it could not.
    bool CreateDatabase(const std::string& database);
    // Runs one statement in `database` as kUser; false (and Problem says why) when it failed.
    bool Execute(const std::string& database, const std::string& sql);

private:
    // Starts a program (as the server's user under root) whose output goes to `output`; its id.
    pid_t Spawn(const std::vector<std::string>& arguments, const std::string& output) const;
    bool Run(const std::vector<std::string>& arguments, const std::string& what);

    std::filesystem::path folder_;
    std::string binaries_;
    std::string password_;
    int port_ = 0;
    uid_t serverUid_ = 0;
    gid_t serverGid_ = 0;
    pid_t server_ = -1;
    bool started_ = false;
    std::string problem_;
};

}  // namespace korvex::localpostgres
