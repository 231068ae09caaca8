#pragma once

namespace korvex::app {

inline constexpr const char* kMainWindowCaption = "【Korvex】抖音视频用户评论采集v1.0";
inline constexpr const char* kStartSearchCaption = "获取视频列表";
inline constexpr const char* kStopSearchCaption = "停止获取列表";

inline constexpr const char* kInitialiseFirstMessage = "请先进行浏览器初始化后再开始。";
inline constexpr const char* kNoPlaceFoundMessage = "未查到相关关键词信息";
inline constexpr const char* kConfirmDeleteMessage = "是否要删除？删除后无法恢复。";
inline constexpr const char* kExportDoneMessage = "导出成功!";
inline constexpr const char* kExportFailedMessage = "导出失败：无法写入所选的文件。";
// Followed by the reason: pages a search or a collection could not fetch after its retries.
inline constexpr const char* kPagesLostMessage = "部分页面获取失败：";

// "1 初始化浏览器" that gave no browser; %1 is the DevTools port.
inline constexpr const char* kNoBrowserFoundMessage = "未找到浏览器，请先点击“获取”或填写路径";
inline constexpr const char* kBrowserNotStartedMessage = "浏览器无法启动，请检查浏览器路径";
inline constexpr const char* kBrowserExitedMessage = "浏览器启动后立即退出，请检查浏览器路径后重试";
inline constexpr const char* kPortNotDevToolsMessage =
    "端口 %1 已被其他程序占用，它不是浏览器的调试端口；请关闭该程序，或在配置中更换 DevToolsPort";
inline constexpr const char* kNoPageMessage = "浏览器没有可用的页面，请重新初始化";
// A region lookup found the browser closed or dead.
inline constexpr const char* kBrowserGoneMessage =
    "浏览器已关闭或无响应：本次采集其余评论的地区不再查询，请重新点击“1 初始化浏览器”";

// The steps of "1 初始化浏览器" on the status line; %1 is the DevTools port, %2 why it failed.
inline constexpr const char* kBrowserStartingStatus = "正在启动浏览器…";
inline constexpr const char* kBrowserConnectingStatus = "正在连接浏览器…";
inline constexpr const char* kBrowserReadyStatus = "浏览器已就绪，端口 %1";
inline constexpr const char* kBrowserFailedStatus = "浏览器初始化失败（端口 %1）：%2";
inline constexpr const char* kBrowserNoAnswerReason = "浏览器在 60 秒内没有响应，或它的页面没有加载完成";

// The comment list's context menu, and how looking failed regions up again went (%1 rows, %2 read).
inline constexpr const char* kRetryFailedRegionsAction = "重新查询失败的地区";
inline constexpr const char* kRegionRetryDoneMessage = "重新查询了 %1 个失败的地区，查到 %2 个。";

// The status cell of a VideoList row.
inline constexpr const char* kSearchedStatus = "采集完成";
inline constexpr const char* kImportedStatus = "导入完成";
inline constexpr const char* kCollectingStatus = "采集中...";
inline constexpr const char* kQueuedStatus = "排队中...";
inline constexpr const char* kCollectedStatus = "评论采集完成";
inline constexpr const char* kCollectionFailedStatus = "评论采集失败";
// A collection cut by a crash or a kill; a double-click carries it on where it was cut.
inline constexpr const char* kCutCollectionStatus = "评论采集中断";

// At start, when the journal holds the lists of a run that did not end cleanly.
inline constexpr const char* kRestoreQuestion = "检测到上次未正常结束的采集，是否恢复？";
inline constexpr const char* kUnexportedCommentsQuestion = "评论列表中还有未导出的评论，确定要关闭吗？";

inline constexpr const char* kImportFileFilter = "文本文件（*.txt）|*.txt";
inline constexpr const char* kExportFileFilter = "表格文件（*.xlsx）|*.xlsx|CSV 文件（*.csv）|*.csv";

inline constexpr const char* kCommunityPageAddress = "https://korvex.example/community";

// The default text of the keyword box: a short notice, then a dashed line.
inline constexpr const char* kVendorNotice =
    "本工具只采集公开的视频与评论数据。\n"
    "\n"
    "请遵守平台规则，合理使用。\n"
    "\n"
    "使用前请先点“1 初始化浏览器”。\n"
    "\n"
    "交流请点“官方Q群”。\n"
    "------------------------------";

}  // namespace korvex::app
