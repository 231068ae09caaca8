/*
 * Runs a program through fork and execve, with a pipe each for its stdout and stderr. The
 * constructor starts the child and then a thread that drains both pipes into out_ and err_, which
 * callers may read under mutex_ meanwhile. Wait reaps the child and keeps the result in status_;
 * once that is set, Signal, Wait and the destructor leave the pid alone, as the system may have
 * given it to another process.
 */
#include "tests/app/batch/ChildProgram.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korvex::test {

namespace {

std::vector<std::string> Environment(const std::map<std::string, std::string>& set,
                                     const std::vector<std::string>& unset)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Splits at the first '=', so A=b=c is the name A with the value b=c.
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Removal goes first: a name in both `unset` and `set` ends up with its value from `set`.
    for (const std::string& name : unset)
        variables.erase(name);
    for (const auto& [name, value] : set)
        variables[name] = value;
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);
    return environment;
}

}  // namespace

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& set, const std::vector<std::string>& unset)
{
    // Built before the fork: the child only calls what is safe after it.
    std::vector<std::string> argumentTexts = arguments;
    argumentTexts.insert(argumentTexts.begin(), program);
    std::vector<char*> argv;
    // argv points into these strings, so argumentTexts must not change from here until execve.
    for (std::string& argument : argumentTexts)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentTexts = Environment(set, unset);
    std::vector<char*> envp;
    for (std::string& variable : environmentTexts)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int out[2];
    int err[2];
    // Copies made by dup2 do not carry the close-on-exec flag, so the program keeps its stdout and
    // stderr but not the original pipe ends.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; Started() is still true then, and Wait gives 127.
        _exit(127);
    }
    // As long as the parent held a write end, the reader would never meet end of file.
    close(out[1]);
    close(err[1]);
    if (pid_ < 0) {
        close(out[0]);
        close(err[0]);
        return;
    }
    reader_ = std::thread([this, outFd = out[0], errFd = err[0]] { Collect(outFd, errFd); });
}

ChildProgram::~ChildProgram()
{
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable())
        reader_.join();
}

void ChildProgram::Signal(int number) const
{
    if (pid_ > 0 && !status_)
        kill(pid_, number);
}

std::optional<int> ChildProgram::Wait(std::chrono::seconds bound)
{
    if (pid_ <= 0 || status_)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A child ended by SIGKILL, number 9, gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            // The output is whole once the child has gone and its pipes are drained.
            if (reader_.joinable())
                reader_.join();
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string ChildProgram::Out() const
{
    std::lock_guard lock(mutex_);
    return out_;
}

std::string ChildProgram::Err() const
{
    std::lock_guard lock(mutex_);
    return err_;
}

void ChildProgram::Collect(int outFd, int errFd)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fd.fd);
                // poll ignores a negative descriptor, so the closed pipe drops out while the other
                // is still read.
                fd.fd = -1;
                --open;
                continue;
            }
            std::lock_guard lock(mutex_);
            (fd.fd == outFd ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        }
    }
}

}  // namespace korvex::test
