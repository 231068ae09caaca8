/*
 * Turns the configuration into log settings and starts logging with them. Complaints about the
 * configuration itself wait until InitLogging has run, so that they reach the outputs it asks for.
 */
#include "platform/core/LogStartup.h"

#include "platform/core/ProgramFolders.h"

#include <exception>
#include <filesystem>

namespace korvex::platform {

LogSettings LogSettingsFromConfig(const AppConfig& config)
{
    LogSettings settings;
    settings.level = ParseLogLevel(config.logLevel).value_or(LogLevel::Warning);
    const ProgramFolders folders = Folders();
    if (!config.protocolTraceFile.empty()) {
        // A relative "trace.txt" becomes base / "trace.txt"; an absolute path is taken unchanged.
        const std::filesystem::path trace(config.protocolTraceFile);
        // A program started from a desktop entry has no working folder worth the name.
        settings.protocolTraceFile = trace.is_absolute() ? trace.string() : (folders.base / trace).string();
    }
    if (!config.appToken.empty())
        settings.secrets.push_back(config.appToken);
    settings.runLogFolder = folders.data / "logs";
    return settings;
}

void InitLoggingFromConfig() noexcept
{
    try {
        const AppConfig config = LoadAppConfig();
        InitLogging(LogSettingsFromConfig(config));
        // An empty level is a normal configuration and takes the default silently; only a text
        // that fails to parse is reported.
        if (!config.logLevel.empty() && !ParseLogLevel(config.logLevel))
            LogWarning("config", "LogLevel \"" + config.logLevel +
                                     "\" is none of debug, info, warning, error; warnings and errors are logged");
        if (const std::string problem = ServiceBaseAddressProblem(config.serviceBaseAddress); !problem.empty())
            LogWarning("config", problem + "; no request goes to the data service");
    } catch (const std::exception& error) {
        // When loading throws, InitLogging has not run, and this line goes to the default stderr
        // logger.
        LogError("config", std::string("logging keeps its defaults: ") + error.what());
    }
}

}  // namespace korvex::platform
