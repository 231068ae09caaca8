/*
 * Builds the spdlog loggers and passes each text through masking and line-break escaping on its
 * way to them. InitLogging makes new loggers first and then swaps them, together with the secrets,
 * into the one shared Current. Each writer copies the pointers it needs under the lock and writes
 * after releasing it, so a line under way during a swap finishes on the old logger, which its
 * shared pointer keeps alive. Failures end in ReportDroppedLine, which goes straight to stderr and
 * not back through the log.
 */
#include "platform/core/Log.h"

#include "platform/core/RunDirectory.h"
#include "platform/core/RunLogFiles.h"
#include "platform/core/SecretMask.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

namespace korvex::platform {

namespace {

using Secrets = std::vector<std::string>;
using LoggerPtr = std::shared_ptr<spdlog::logger>;

// A quick hint, read without the lock. The trace pointer taken under the lock decides, so relaxed
// order is enough.
std::atomic<bool> traceOn{false};
std::atomic<std::uint64_t> droppedLines{0};

// The last word on a line that could not be written; stderr is all that is left then. Only the 1st,
// 2nd, 4th, 8th... drop is reported, so a full disk does not flood stderr.
void ReportDroppedLine(const char* cause) noexcept
{
    // fetch_add returns the count before this drop, so adding 1 gives each drop its own number
    // even when threads collide.
    const std::uint64_t count = droppedLines.fetch_add(1, std::memory_order_relaxed) + 1;
    // A power of two has a single bit set: 8 & 7 is 0 and is reported, 6 & 5 is 4 and stays
    // silent.
    if ((count & (count - 1)) == 0)
        std::fprintf(stderr, "korvex: %llu log line(s) dropped so far; last cause: %s\n",
                     static_cast<unsigned long long>(count), cause);
}

spdlog::level::level_enum SpdlogLevel(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: break;
    }
    return spdlog::level::err;
}

// The run log of today, after the files of days no longer kept are gone. It takes info lines whatever
// stderr shows, and every line is flushed at once, so the log of a run that crashes is complete.
spdlog::sink_ptr MakeRunLogSink(const std::filesystem::path& folder, LogLevel level)
{
    // The exception is caught in InitLogging, where it costs the run log only.
    if (!CreateDirectoryPath(folder))
        throw spdlog::spdlog_ex("cannot create the folder " + folder.string());
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    PruneRunLogs(folder, std::chrono::year_month_day(today));
    // The zeros are the hour and minute of the change to a new file, midnight. `false` means no
    // truncation, so a second run on one day appends. The count lets the sink remove old files at
    // a day change within a long run, while PruneRunLogs clears what earlier runs left.
    auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(RunLogBaseName(folder).string(), 0, 0, false,
                                                                     static_cast<std::uint16_t>(kRunLogDaysKept));
    // spdlog orders debug below info below warn, so the lower of the two is info for level Error
    // and debug for level Debug.
    sink->set_level(std::min(SpdlogLevel(level), spdlog::level::info));
    return sink;
}

LoggerPtr MakeLog(LogLevel level, spdlog::sink_ptr runLog)
{
    auto console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    console->set_level(SpdlogLevel(level));
    auto log = std::make_shared<spdlog::logger>("korvex", console);
    if (runLog)
        log->sinks().push_back(runLog);
    // The pattern is handed to the sinks present at this moment, so the run log has to be added
    // before it.
    log->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    // spdlog catches what a sink throws while writing and passes it to this handler; the catch
    // blocks in Write do not see it.
    log->set_error_handler([](const std::string& message) { ReportDroppedLine(message.c_str()); });
    // The logger tests its level before any sink does, so it needs the lower one. At level Error
    // with a run log it lets info through, and the console sink holds that line back from stderr.
    log->set_level(runLog ? std::min(SpdlogLevel(level), runLog->level()) : SpdlogLevel(level));
    if (runLog)
        log->flush_on(spdlog::level::trace);
    return log;
}

// Appends, so that a trace of an earlier run is never lost; every line is flushed at once, so the
// trace of a run that crashes is complete up to the crash.
LoggerPtr MakeTrace(const std::string& path)
{
    // The sink opens the file in its constructor and throws when it cannot; InitLogging turns that
    // into a warning.
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
    auto trace = std::make_shared<spdlog::logger>("korvex-trace", std::move(sink));
    trace->set_pattern("%Y-%m-%d %H:%M:%S.%f %v");
    trace->set_error_handler([](const std::string& message) { ReportDroppedLine(message.c_str()); });
    trace->set_level(spdlog::level::trace);
    trace->flush_on(spdlog::level::trace);
    return trace;
}

// The loggers and secrets in force. Never destroyed: a worker thread may still log while the
// program's static objects are being torn down.
struct Current {
    std::mutex lock;
    // Never null, here or after a swap, so Write uses it without a test. A null `trace` means that
    // the trace is off.
    LoggerPtr log = MakeLog(LogLevel::Warning, nullptr);
    LoggerPtr trace;
    std::shared_ptr<const Secrets> secrets = std::make_shared<const Secrets>();

    static Current& Get()
    {
        static Current* current = new Current;
        return *current;
    }
};

struct Snapshot {
    LoggerPtr logger;
    std::shared_ptr<const Secrets> secrets;
};

// Logger and secrets are copied under one lock, so they come from the same InitLogging call and a
// line is not masked with the secrets of other settings.
Snapshot Take(LoggerPtr Current::*which)
{
    Current& current = Current::Get();
    std::lock_guard lock(current.lock);
    return {current.*which, current.secrets};
}

// Line breaks as the two characters \r and \n, so that one call is one line and a text cannot
// forge lines of its own.
std::string OneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            line += "\\r";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

void Write(spdlog::level::level_enum level, std::string_view category, std::string_view text) noexcept
{
    try {
        const Snapshot snapshot = Take(&Current::log);
        // Tested first, so that a line below the level costs no masking and no copying.
        if (!snapshot.logger->should_log(level))
            return;
        std::string line = OneLine(category);
        line += ": ";
        // Masking comes before escaping: a secret holding a line break would no longer match once
        // the break is written as two characters.
        line += OneLine(MaskSecrets(text, *snapshot.secrets));
        // Passed as a plain string view, the line is not taken as a format string, so braces in it
        // stay as they are.
        snapshot.logger->log(level, spdlog::string_view_t(line.data(), line.size()));
    } catch (const std::exception& error) {
        ReportDroppedLine(error.what());
    } catch (...) {
        ReportDroppedLine("unknown exception");
    }
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void InitLogging(const LogSettings& settings) noexcept
{
    try {
        spdlog::sink_ptr runLog;
        std::string runLogFailure;
        if (!settings.runLogFolder.empty()) {
            // Caught on its own, so that stderr logging and the trace are still set up. The cause
            // is kept for later, as the new logger is not in force yet.
            try {
                runLog = MakeRunLogSink(settings.runLogFolder, settings.level);
            } catch (const std::exception& error) {
                runLogFailure = error.what();
            }
        }
        LoggerPtr log = MakeLog(settings.level, runLog);
        LoggerPtr trace;
        std::string traceFailure;
        if (!settings.protocolTraceFile.empty()) {
            try {
                trace = MakeTrace(settings.protocolTraceFile);
            } catch (const std::exception& error) {
                traceFailure = error.what();
            }
        }
        auto secrets = std::make_shared<const Secrets>(settings.secrets);
        {
            // The block ends the lock before the warnings below. LogWarning takes the same mutex
            // in Take, and a std::mutex locked twice by one thread would deadlock.
            Current& current = Current::Get();
            std::lock_guard lock(current.lock);
            current.log = std::move(log);
            current.trace = std::move(trace);
            current.secrets = std::move(secrets);
            traceOn.store(current.trace != nullptr, std::memory_order_relaxed);
        }
        if (!traceFailure.empty())
            LogWarning("log", "the protocol trace stays off: " + traceFailure);
        if (!runLogFailure.empty())
            LogWarning("log", "the run log stays off: " + runLogFailure);
    } catch (const std::exception& error) {
        ReportDroppedLine(error.what());
    } catch (...) {
        ReportDroppedLine("unknown exception");
    }
}

void LogDebug(std::string_view category, std::string_view text) noexcept
{
    Write(spdlog::level::debug, category, text);
}

void LogInfo(std::string_view category, std::string_view text) noexcept
{
    Write(spdlog::level::info, category, text);
}

void LogWarning(std::string_view category, std::string_view text) noexcept
{
    Write(spdlog::level::warn, category, text);
}

void LogError(std::string_view category, std::string_view text) noexcept
{
    Write(spdlog::level::err, category, text);
}

bool ProtocolTraceOn() noexcept
{
    return traceOn.load(std::memory_order_relaxed);
}

void TraceProtocolFrame(std::string_view direction, std::int64_t connectionId, std::string_view text) noexcept
{
    if (!ProtocolTraceOn())
        return;
    try {
        const Snapshot snapshot = Take(&Current::trace);
        // Another InitLogging call may have switched the trace off since the flag was read.
        if (!snapshot.logger)
            return;
        std::string line = OneLine(direction);
        line += " #";
        line += std::to_string(connectionId);
        line += ' ';
        line += OneLine(MaskSecrets(text, *snapshot.secrets));
        snapshot.logger->log(spdlog::level::info, spdlog::string_view_t(line.data(), line.size()));
    } catch (const std::exception& error) {
        ReportDroppedLine(error.what());
    } catch (...) {
        ReportDroppedLine("unknown exception");
    }
}

std::optional<LogLevel> ParseLogLevel(std::string_view text) noexcept
{
    struct Name {
        std::string_view text;
        LogLevel level;
    };
    static constexpr Name kNames[] = {{"debug", LogLevel::Debug},
                                      {"info", LogLevel::Info},
                                      {"warning", LogLevel::Warning},
                                      {"warn", LogLevel::Warning},
                                      {"error", LogLevel::Error}};
    // The sizes must be equal before std::equal runs, as it reads as many characters from the name
    // as `text` has. Only `text` is lowered, so the names in the table must be in lower case.
    for (const Name& name : kNames) {
        if (text.size() == name.text.size() &&
            std::equal(text.begin(), text.end(), name.text.begin(), [](char a, char b) { return Lower(a) == b; }))
            return name.level;
    }
    return std::nullopt;
}

}  // namespace korvex::platform
