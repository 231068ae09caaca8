/*
 * Sets up a throwaway PostgreSQL server step by step: find the installed programs, make a private
 * folder, run initdb, start the server and ping it until it answers. When a step fails, the
 * constructor stores the reason in problem_ and leaves started_ false, so callers have to ask
 * Started before they connect. Spawn starts the child processes, and Run adds waiting for the
 * result. The destructor ends the server before it deletes the folder.
 */
#include "tools/localpostgres/LocalPostgres.h"

#include "tests/support/UnusedPort.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

namespace korvex::localpostgres {

namespace {

constexpr const char* kServerUser = "nobody";

// The newest installed server's programs, such as /usr/lib/postgresql/15/bin; empty when none.
std::string ServerBinaries()
{
    std::vector<std::filesystem::path> found;
    // With an error code, a missing directory gives an empty loop instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb"))
            found.push_back(entry.path() / "bin");
    // Compares the version folders as numbers, because as text "9" would sort after "15".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.empty() ? std::string() : found.back().string();
}

std::string RandomPassword()
{
    // The alphabet has exactly 32 characters, so the remainder favours none of them. Letters and
    // digits alone need no escaping in the connection URL.
    std::random_device random;
    std::string text;
    for (int i = 0; i < 24; ++i)
        text += "abcdefghijkmnpqrstuvwxyz23456789"[random() % 32];
    return text;
}

std::string ReadText(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty text, so a problem message may end without any
    // tool output.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

LocalPostgres::LocalPostgres(bool durable) : binaries_(ServerBinaries()), password_(RandomPassword()), port_(test::UnusedPort())
{
    if (binaries_.empty()) {
        problem_ = "no PostgreSQL server under /usr/lib/postgresql (Debian's postgresql package)";
        return;
    }
    // mkdtemp writes the final name over the X characters, so it needs a buffer it can change.
    // folder_ is set only after it succeeded, and the destructor removes nothing while it is
    // empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-postgres-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        problem_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    // The temporary stream is closed at the end of this statement, so the password is in the file
    // before initdb reads it.
    std::ofstream(folder_ / "password") << password_ << "\n";
    // mkdtemp makes a folder that only its owner can enter, so under root both folder and password
    // file must change hands. The ids have to be stored before the first Spawn, which uses them.
    if (geteuid() == 0) {
        const passwd* user = getpwnam(kServerUser);
        if (!user || chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0 ||
            chown((folder_ / "password").c_str(), user->pw_uid, user->pw_gid) != 0) {
            problem_ = std::string("the folder cannot be handed to the user ") + kServerUser;
            return;
        }
        serverUid_ = user->pw_uid;
        serverGid_ = user->pw_gid;
    }
    const std::string data = (folder_ / "data").string();
    if (!Run({binaries_ + "/initdb", "-D", data, "-U", kUser, "--pwfile=" + (folder_ / "password").string(),
              "--auth=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8", "--no-instructions", "--no-sync"},
             "initdb"))
        return;
    // Only the loopback address and a socket in the folder: nothing outside this machine reaches it.
    std::vector<std::string> server = {binaries_ + "/postgres", "-D", data, "-p", std::to_string(port_), "-k",
                                       folder_.string(), "-c", "listen_addresses=127.0.0.1", "-c", "max_connections=60"};
    // Without these waits for the disk a crash of the machine could damage the data, which does
    // not matter for a folder that is deleted afterwards.
    if (!durable)
        server.insert(server.end(), {"-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"});
    server_ = Spawn(server, (folder_ / "server.log").string());
    // Bounded: a server that has not answered in a minute is not coming.
    const std::string ping = Connection("postgres");
    // 1200 tries with pauses of 50 ms make 60 s, plus the time the pings take. A failed fork
    // leaves server_ at -1 and skips the loop.
    for (int tries = 0; tries < 1200 && server_ > 0 && !started_; ++tries) {
        started_ = PQping(ping.c_str()) == PQPING_OK;
        if (!started_)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!started_)
        problem_ = "the server did not start: " + ReadText(folder_ / "server.log");
}

LocalPostgres::~LocalPostgres()
{
    // SIGINT is the server's fast shutdown: clients are cut off, the data is left consistent.
    if (server_ > 0) {
        // The wait matters as much as the signal: until the server has exited it still writes to
        // the folder that is deleted next.
        kill(server_, SIGINT);
        waitpid(server_, nullptr, 0);
    }
    // The error code keeps remove_all from throwing out of a destructor.
    std::error_code error;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, error);
}

std::string LocalPostgres::Connection(const std::string& database, const std::string& password) const
{
    // The parts are joined without escaping, so a password or database name with characters such
    // as @ or / must already be percent-encoded.
    return "postgresql://" + std::string(kUser) + ":" + password + "@127.0.0.1:" + std::to_string(port_) + "/" +
           database;
}

// Connects to "postgres", which initdb creates, because the new database cannot be connected to
// yet. The name must not contain a double quote, which would end the quoted identifier.
bool LocalPostgres::CreateDatabase(const std::string& database)
{
    // A name of the caller's own making, quoted as an identifier.
    return Execute("postgres", "CREATE DATABASE \"" + database + "\"");
}

bool LocalPostgres::Execute(const std::string& database, const std::string& sql)
{
    // Each call opens its own connection. libpq returns an object for a failed connection too; it
    // carries the error message and must be released with PQfinish.
    PGconn* connection = PQconnectdb(Connection(database).c_str());
    bool done = PQstatus(connection) == CONNECTION_OK;
    if (done) {
        PGresult* result = PQexec(connection, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        // Statements without a result set report the first status, queries the second, even when
        // they find no rows.
        done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        PQclear(result);
    }
    // The message belongs to the connection, so it is copied before PQfinish frees it. A success
    // leaves an older problem in place.
    if (!done)
        problem_ = PQerrorMessage(connection);
    PQfinish(connection);
    return done;
}

// Returns -1 when the fork failed. A program that could not be executed shows only later, as exit
// code 127.
pid_t LocalPostgres::Spawn(const std::vector<std::string>& arguments, const std::string& output) const
{
    std::vector<std::string> command = arguments;
    // As `nobody`, and ended with this process whatever way it ends (a crashed test leaves no server).
    if (geteuid() == 0)
        command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(serverUid_),
                                         "--regid=" + std::to_string(serverGid_), "--clear-groups", "--pdeathsig",
                                         "INT", "--"});
    // These pointers lead into command, so it must not change between here and execv.
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Covers the case without root. Under root the change of user clears this setting, which
        // is why setpriv is told to set it again.
        prctl(PR_SET_PDEATHSIG, SIGINT);
        // Both streams open the same file separately; append mode keeps one from overwriting the
        // other.
        if (std::freopen(output.c_str(), "a", stdout) && std::freopen(output.c_str(), "a", stderr))
            execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

bool LocalPostgres::Run(const std::vector<std::string>& arguments, const std::string& what)
{
    const std::string output = (folder_ / (what + ".out")).string();
    const pid_t child = Spawn(arguments, output);
    int status = 0;
    // Only a normal exit with code 0 counts as success. The exit code is meaningful only after
    // WIFEXITED, so the order of the checks matters.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem_ = what + " failed: " + ReadText(output);
        return false;
    }
    return true;
}

}  // namespace korvex::localpostgres
