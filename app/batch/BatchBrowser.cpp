/*
 * Turns a browser start report into a message for the user, and builds the argument list the
 * browser is started with.
 */
#include "app/batch/BatchBrowser.h"

#include <algorithm>

namespace korvex::batch {

std::string BrowserFailureText(const devtools::BrowserStartReport& report, const std::string& chromePath, int port)
{
    using devtools::BrowserStartFailure;
    switch (report.failure) {
    case BrowserStartFailure::NoBrowserAtPath:
        // An empty path would leave a colon with nothing after it, so the colon and the path are
        // added together or not at all.
        return "未找到浏览器" + (chromePath.empty() ? std::string() : "：" + chromePath) +
               "；请用 --browser 指定浏览器程序";
    case BrowserStartFailure::NotStarted: return "浏览器无法启动：" + chromePath;
    case BrowserStartFailure::ExitedAtStart: return "浏览器启动后立即退出：" + chromePath;
    case BrowserStartFailure::PortNotDevTools:
        return "端口 " + std::to_string(port) +
               " 已被其他程序占用，它不是浏览器的调试端口；请关闭该程序，或在配置中更换 DevToolsPort";
    case BrowserStartFailure::NoPage: return "浏览器没有可用的页面";
    case BrowserStartFailure::None:
    // These two have no wording of their own and fall to the general message below, which carries
    // the report's detail.
    case BrowserStartFailure::Stopped: break;
    }
    return "浏览器初始化失败：" + report.detail;
}

std::vector<std::string> BrowserArguments(const platform::AppConfig& config, bool showBrowser)
{
    std::vector<std::string> arguments = config.extraBrowserArguments;
    // The prefix test also matches forms with a value, such as "--headless=old", so a configured
    // mode is not doubled.
    const bool headlessGiven = std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument.starts_with("--headless");
    });
    if (!showBrowser && !headlessGiven)
        arguments.push_back("--headless=new");
    return arguments;
}

}  // namespace korvex::batch
