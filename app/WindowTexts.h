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

inline constexpr const char* kImportFileFilter = "文本文件（*.txt）|*.txt";
inline constexpr const char* kExportFileFilter = "表格文件（*.xlsx）|*.xlsx";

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
