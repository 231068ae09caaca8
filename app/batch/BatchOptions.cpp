/*
 * Turns the command line into a BatchOptions or a message saying why it cannot run, and writes the
 * help text. One static table of options serves the parser, the checks and the help, so they
 * cannot disagree on a name. ParseBatchCommand parses, answers help, insists on --batch and then
 * calls Check, which branches to the shared store, to a resumed run or to an ordinary one. The
 * checking functions return an empty string for success and otherwise the user's error, and the
 * first error ends the check. Input files are read last, after the options themselves have passed.
 */
#include "app/batch/BatchOptions.h"

#include "app/batch/TerminalLine.h"
#include "app/engine/UserTextFile.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace korvex::batch {

namespace {

// Every option, with what --help says of it.
struct Options {
    // Qt's own help option would say its part in English.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all")},
                            QStringLiteral("显示本帮助后退出。")};
    QCommandLineOption batch{QStringLiteral("batch"),
                             QStringLiteral("不开窗口运行：搜索和/或采集评论，写好文件后退出。")};
    QCommandLineOption ids{QStringLiteral("ids"),
                           QStringLiteral("视频 ID 文件，一行一个（UTF-8 或 GBK，和“导入视频ID”读的一样）；"
                                          "采集这些视频的评论。"),
                           QStringLiteral("文件")};
    QCommandLineOption keywords{QStringLiteral("keywords"),
                                QStringLiteral("关键词文件，一行一个；先搜索视频，再采集搜到的视频的评论。"),
                                QStringLiteral("文件")};
    QCommandLineOption place{QStringLiteral("place"), QStringLiteral("按区域搜：关键词是地名（不给则按关键词搜）。")};
    // The last argument is the default: value() gives "1" when the option is absent, while isSet()
    // stays false. The checks rely on both, reading the number from one and refusing a misplaced
    // option by the other.
    QCommandLineOption videoPages{QStringLiteral("video-pages"), QStringLiteral("每个关键词获取的视频页数，默认 1。"),
                                  QStringLiteral("页数"), QStringLiteral("1")};
    QCommandLineOption commentPages{QStringLiteral("comment-pages"),
                                    QStringLiteral("每个视频的评论页数，默认 1；0 只搜索，不采集评论。"),
                                    QStringLiteral("页数"), QStringLiteral("1")};
    QCommandLineOption output{QStringLiteral("out"),
                              QStringLiteral("评论写入的文件：.xlsx 工作簿，或 .csv（按扩展名）。采集评论时必须给出；"
                                             "和 --resume 一起时可另选文件，不给则写入上次的文件。"),
                              QStringLiteral("文件")};
    QCommandLineOption videoIdsOutput{QStringLiteral("video-ids-out"),
                                      QStringLiteral("搜到的视频 ID 写入此文件，一行一个，可再用 --ids 读入。"),
                                      QStringLiteral("文件")};
    QCommandLineOption filterKeyword{
        QStringLiteral("filter-keyword"),
        QStringLiteral("导出关键词，可给多次；只写入每个关键词都出现的评论（与 --filter-by 一起用）。"),
        QStringLiteral("关键词")};
    QCommandLineOption filterBy{QStringLiteral("filter-by"),
                                QStringLiteral("导出关键词在哪一列里找：text（评论内容）或 region（地区）。"
                                               "不给则全部写入。"),
                                QStringLiteral("text|region")};
    QCommandLineOption browser{QStringLiteral("browser"),
                               QStringLiteral("浏览器程序的路径；不给则像“获取”按钮那样查找。"),
                               QStringLiteral("路径")};
    QCommandLineOption resume{QStringLiteral("resume"),
                              QStringLiteral("继续上次未正常结束（崩溃、被杀、断电）的运行，照它的参数做完它还没做完的："
                                             "没搜完的关键词、没采完的视频，页数和筛选都和上次一样；"
                                             "它已记下的评论先写入输出文件，被中断的视频从中断的那一页接着采。"
                                             "只可另给 --out、--browser、--show-browser、--retry-failed-regions、"
                                             "--region-source、--no-summary、--region-summary。")};
    QCommandLineOption retryFailedRegions{
        QStringLiteral("retry-failed-regions"),
        QStringLiteral("写入输出文件之前，把本次（含 --resume 恢复的）评论中地区查询失败的再查一次。")};
    QCommandLineOption regionSource{
        QStringLiteral("region-source"),
        QStringLiteral("评论者地区从哪里来：profile（每条评论都打开评论者主页查询）或 answer（用数据服务应答里评论自带的 "
                       "IP 属地，写作“IP属地：浙江”，只有不带的评论才打开主页；浏览器无法启动时，不带的评论地区留空）。"
                       "不给则按配置 RegionSource（默认 profile）。"),
        QStringLiteral("profile|answer")};
    QCommandLineOption noSummary{QStringLiteral("no-summary"),
                                 QStringLiteral("工作簿里不写第二张表“统计”（地区表、每日评论数和它们的图表）。")};
    QCommandLineOption regionSummary{QStringLiteral("region-summary"),
                                     QStringLiteral("把写入输出文件的评论的地区表（地区、评论数、占比）另写成 CSV 文件。"),
                                     QStringLiteral("文件.csv")};
    QCommandLineOption showBrowser{QStringLiteral("show-browser"),
                                   QStringLiteral("显示浏览器窗口；默认浏览器在后台无界面运行"
                                                  "（已在端口上运行的浏览器照旧）。")};
    // The shared store of several machines.
    QCommandLineOption store{QStringLiteral("store"),
                             QStringLiteral("多台机器共用的 PostgreSQL 存储库（队列和评论），libpq 的连接串，"
                                            "如 postgresql://用户@主机/库名?sslmode=require；不给则用环境变量 "
                                            "KORVEX_STORE 或配置项 Store。密码最好放在 ~/.pgpass 里。"),
                             QStringLiteral("连接串")};
    QCommandLineOption enqueue{QStringLiteral("enqueue"),
                               QStringLiteral("把 --ids 的视频，或 --keywords 搜到的视频，加入存储库的队列"
                                              "（每个视频一次），每个视频采 --comment-pages 页。")};
    QCommandLineOption worker{QStringLiteral("worker"),
                              QStringLiteral("从存储库的队列里一个接一个取视频采集评论，每页写入存储库；没有等待中或进行中的视频时结束。"
                                             "Ctrl+C 在当前页写完后停下，再按一次立即停下。")};
    QCommandLineOption follow{QStringLiteral("follow"), QStringLiteral("和 --worker 一起用：队列空了也不结束，等新的视频。")};
    // Its default of 120 lets CheckStore convert the value without first asking whether the option
    // was given.
    QCommandLineOption leaseSeconds{QStringLiteral("lease-seconds"),
                                    QStringLiteral("和 --worker 一起用：取走的视频多久不续期就交给别的工作进程，默认 120 秒。"),
                                    QStringLiteral("秒"), QStringLiteral("120")};
    QCommandLineOption status{QStringLiteral("status"),
                              QStringLiteral("显示存储库队列的数目：等待、进行中、完成、失败、评论、地区。")};
    QCommandLineOption exportFile{QStringLiteral("export"),
                                  QStringLiteral("把存储库里的评论写入文件（.xlsx 或 .csv），可用 --filter-by 筛选。"),
                                  QStringLiteral("文件")};
};

// Built on first use and kept for the whole process, so the address of an option never changes.
// CheckStore identifies options by these addresses, and a second Options object would break its
// comparisons.
const Options& Option()
{
    static const Options options;
    return options;
}

// In the order --help lists them.
std::vector<const QCommandLineOption*> Listed()
{
    // A new option must be added here as well as to the struct: Configure registers what this list
    // holds, the help prints it, and CheckStore searches it for options that do not fit.
    const Options& o = Option();
    return {&o.help,     &o.batch,          &o.ids,           &o.keywords, &o.place,   &o.videoPages,  &o.commentPages,
            &o.output,   &o.videoIdsOutput, &o.filterKeyword, &o.filterBy, &o.browser, &o.showBrowser, &o.resume,
            &o.retryFailedRegions, &o.regionSource, &o.noSummary, &o.regionSummary, &o.store, &o.enqueue, &o.worker,
            &o.follow, &o.leaseSeconds, &o.status, &o.exportFile};
}

// Each newline ends a paragraph, which BatchHelpText wraps on its own; the pieces of the literal
// within a paragraph join without a break.
const QString kDescription = QStringLiteral(
    "不带参数运行时打开窗口。带 --batch 时不开窗口：按参数搜索视频和/或采集评论，每个评论者的地区在浏览器里查询"
    "（或取自应答里评论自带的 IP 属地，见 --region-source；浏览器和“1 初始化浏览器”一样启动或连接调试端口上的"
    "浏览器），终端上显示一行进度，结束时写好输出文件。\n"
    "Ctrl+C 或 SIGTERM 让它停下，已采集的评论照样写入文件。\n"
    "退出码：0 完成；1 有失败（原因写在 stderr）；2 参数有误；128+信号编号 被信号停止。\n"
    "服务地址、令牌、调试端口等配置与窗口相同（data/setsoft.ini 与 KORVEX_* 环境变量）；"
    "运行日志在程序目录下的 data/logs/。采集记录（每一行评论、每次运行和它的翻页位置）在 data/journal.db，"
    "--resume 从中恢复。");

void Configure(QCommandLineParser& parser)
{
    for (const QCommandLineOption* option : Listed())
        parser.addOption(*option);
}

// A file name as the file system spells it, whatever the locale made of the argument's bytes.
std::string Local(const QString& path)
{
    // The message texts use toStdString() instead, because they are shown as UTF-8 and not used to
    // open a file.
    return QFile::encodeName(path).toStdString();
}

constexpr int kHelpColumns = 100;

// `text` in lines of at most `columns` terminal columns (a Chinese character taking two), each
// indented by `indent` spaces and ended. Lines break between Chinese characters or at a space, a
// word too long for a line alone stays whole, and no line starts with closing punctuation.
std::string Wrapped(const std::string& text, int indent, int columns)
{
    // Pieces that stay together: a Chinese character, a run of other non-space characters, a space.
    std::vector<std::string> pieces;
    // Splits the UTF-8 text into pieces. For "--ids 读" they are "--ids", a space and "读".
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The first byte tells the length: from 0xF0 four bytes, from 0xE0 three. Anything lower
        // starts as one byte and may grow into a run below.
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 1;
        // The run ends at a space or at the first byte of a longer character. The bytes of
        // two-byte characters are all below 0xE0, so they stay whole inside it.
        if (length == 1 && text[i] != ' ') {
            while (i + length < text.size() && static_cast<unsigned char>(text[i + length]) < 0xE0 &&
                   text[i + length] != ' ')
                ++length;
        }
        // Text cut off in the middle of a character would otherwise push the index past the end.
        length = std::min(length, text.size() - i);
        std::string piece = text.substr(i, length);
        // Closing punctuation never starts a line: it goes with what it closes.
        static const std::string kNoLineStart = "，。；：、！？）”」";
        // Searching the bytes for one three-byte character is exact, as UTF-8 cannot match across
        // a character boundary. In "）。" both marks join the same piece, so they move to the next
        // line together with the character before them.
        if (length == 3 && !pieces.empty() && kNoLineStart.find(piece) != std::string::npos)
            pieces.back() += piece;
        else
            pieces.push_back(std::move(piece));
        i += length;
    }
    const std::string margin(static_cast<std::size_t>(indent), ' ');
    std::string wrapped;
    std::string line;
    int used = indent;
    for (const std::string& piece : pieces) {
        const int width = TextColumns(piece);
        // With 100 columns and 98 used, a piece of 2 still fits and one of 4 starts a new line.
        // The test for an empty line lets an overlong word through, where breaking would only put
        // out a blank line before it.
        if (used + width > columns && !line.empty()) {
            // A space that still fitted before the break would be left hanging at the end of the
            // line.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            wrapped += margin + line + "\n";
            line.clear();
            used = indent;
            // The space at which the line broke is dropped, so that the next line starts at the
            // margin with a word.
            if (piece == " ")
                continue;
        }
        line += piece;
        used += width;
    }
    // The last line is written even when empty, so an empty paragraph still yields a line.
    return wrapped + margin + line + "\n";
}

// What is written beside the comments: the summary sheet, the region table as CSV.
std::string CheckSummary(const QCommandLineParser& parser, BatchOptions& options)
{
    const Options& o = Option();
    // --no-summary concerns the workbook sheet alone; the region table as CSV can still be asked
    // for.
    options.summarySheet = !parser.isSet(o.noSummary);
    if (!parser.isSet(o.regionSummary))
        return {};
    const QString path = parser.value(o.regionSummary);
    // The suffix is compared in lower case, so "regions.CSV" is accepted too.
    if (QFileInfo(path).suffix().toLower() != QStringLiteral("csv"))
        return "--region-summary 的文件须以 .csv 结尾：" + path.toStdString();
    options.regionSummaryOutput = Local(path);
    return {};
}

// --resume carries on the cut run as it was asked; only where it writes and which browser it uses
// may be given anew.
std::string CheckResume(const QCommandLineParser& parser, BatchOptions& options)
{
    const Options& o = Option();
    if (parser.isSet(o.ids) || parser.isSet(o.keywords))
        return "--resume 不和 --ids、--keywords 一起用";
    // These would change what the cut run was asked to do. They are refused by isSet(), since
    // their defaults would look like given values.
    for (const QCommandLineOption* option : {&o.place, &o.videoPages, &o.commentPages, &o.videoIdsOutput,
                                             &o.filterKeyword, &o.filterBy}) {
        if (parser.isSet(*option))
            return "--resume 沿用上次运行的参数，不能另给 --" + option->names().front().toStdString() +
                   "（只可另给 --out、--browser、--show-browser、--retry-failed-regions、--region-source、--no-summary、"
                   "--region-summary）";
    }
    // Without --out the output stays empty, which leaves the cut run's file in use.
    if (parser.isSet(o.output)) {
        const QString output = parser.value(o.output);
        const QString suffix = QFileInfo(output).suffix().toLower();
        if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv"))
            return "--out 的文件须以 .xlsx 或 .csv 结尾：" + output.toStdString();
        options.output = Local(output);
    }
    options.browserPath = Local(parser.value(o.browser));
    options.showBrowser = parser.isSet(o.showBrowser);
    options.retryFailedRegions = parser.isSet(o.retryFailedRegions);
    return CheckSummary(parser, options);
}

// --region-source, when given; the error for the user otherwise.
std::string CheckRegionSource(const QCommandLineParser& parser, BatchOptions& options)
{
    // An absent option leaves regionSource unset, so the configuration can decide. Check calls
    // this before it branches, so it holds for resumed runs as well.
    if (!parser.isSet(Option().regionSource))
        return {};
    options.regionSource = platform::ParseRegionSource(parser.value(Option().regionSource).toStdString());
    return options.regionSource ? std::string() : "--region-source 须是 profile 或 answer";
}

// A page count: 0 is valid here, and callers that need at least one page test for it themselves.
// Empty text, "1.5", "-1" and numbers too large for long long all give nullopt.
std::optional<long long> Pages(const QString& text)
{
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// Reads the file of an option into `lines`; the error for the user otherwise.
std::string ReadLines(const QCommandLineParser& parser, const QCommandLineOption& option,
                      std::vector<std::string>& lines)
{
    const QString path = parser.value(option);
    // `lines` is replaced only after a successful read; on failure the message names both the
    // option and the file.
    std::optional<std::vector<std::string>> read = engine::ReadUserTextLines(Local(path));
    if (!read)
        return "无法读取 --" + option.names().front().toStdString() + " 的文件：" + path.toStdString();
    lines = std::move(*read);
    return {};
}

std::string CheckFilter(const QCommandLineParser& parser, BatchOptions& options)
{
    const Options& o = Option();
    // Without --filter-by the value is empty and matches neither name, so only an option really
    // given can reach the error.
    const QString filterBy = parser.value(o.filterBy);
    if (filterBy == QStringLiteral("text"))
        options.filterBy = FilterBy::Text;
    else if (filterBy == QStringLiteral("region"))
        options.filterBy = FilterBy::Region;
    else if (parser.isSet(o.filterBy))
        return "--filter-by 须是 text 或 region";
    for (const QString& keyword : parser.values(o.filterKeyword))
        options.exportKeywords.push_back(keyword.toStdString());
    // Keywords without a column to search are refused, while a column without keywords passes.
    if (!options.exportKeywords.empty() && options.filterBy == FilterBy::None)
        return "--filter-keyword 要和 --filter-by text 或 --filter-by region 一起用";
    return {};
}

// The shared store: one of --enqueue, --worker, --status, --export, each with only the options it
// uses.
std::string CheckStore(const QCommandLineParser& parser, BatchOptions& options)
{
    const Options& o = Option();
    StoreOptions& store = options.store;
    // The only place that ties an action to its option. The loop below uses it to find the action,
    // and the later check uses it to skip the action options themselves.
    const std::vector<std::pair<const QCommandLineOption*, StoreAction>> actions = {
        {&o.enqueue, StoreAction::Enqueue}, {&o.worker, StoreAction::Work},
        {&o.status, StoreAction::Status},   {&o.exportFile, StoreAction::Export}};
    std::string actionName;
    for (const auto& [option, action] : actions) {
        if (!parser.isSet(*option))
            continue;
        actionName = option->names().front().toStdString();
        // A second action is caught here, when the first has already been stored.
        if (store.action != StoreAction::None)
            return "--enqueue、--worker、--status、--export 一次只能用一个";
        store.action = action;
    }
    // Reached when --store, --follow or --lease-seconds is given alone, because Check sends those
    // here too.
    if (store.action == StoreAction::None)
        return "存储库的选项要和 --enqueue、--worker、--status 或 --export 之一一起用";
    // Empty when --store is absent; the string is not examined here.
    store.connection = parser.value(o.store).toStdString();
    // What each action may be given besides --store.
    std::vector<const QCommandLineOption*> allowed;
    // --status falls through with an empty list, so it takes nothing but --batch and --store.
    switch (store.action) {
    case StoreAction::Enqueue: allowed = {&o.ids, &o.keywords, &o.place, &o.videoPages, &o.commentPages}; break;
    case StoreAction::Work: allowed = {&o.follow, &o.leaseSeconds, &o.browser, &o.showBrowser}; break;
    case StoreAction::Export: allowed = {&o.filterBy, &o.filterKeyword}; break;
    case StoreAction::Status:
    case StoreAction::None: break;
    }
    // Goes through every known option, so one added later is refused with the store until an
    // action allows it. That covers --resume, --out and also --region-source, even when its value
    // passed the earlier check.
    for (const QCommandLineOption* option : Listed()) {
        const QString name = option->names().front();
        if (option == &o.batch || option == &o.store || parser.isSet(*option) == false ||
            std::find(allowed.begin(), allowed.end(), option) != allowed.end() ||
            std::any_of(actions.begin(), actions.end(), [&](const auto& entry) { return entry.first == option; }))
            continue;
        return "--" + name.toStdString() + " 不能和 --" + actionName + " 一起用";
    }
    if (store.action == StoreAction::Work) {
        bool ok = false;
        const int lease = parser.value(o.leaseSeconds).toInt(&ok);
        // From three seconds to one day. Text that is not a whole number fails through ok.
        if (!ok || lease < 3 || lease > 86400)
            return "--lease-seconds 须是 3 到 86400 之间的整数";
        store.leaseSeconds = lease;
        store.follow = parser.isSet(o.follow);
        options.browserPath = Local(parser.value(o.browser));
        options.showBrowser = parser.isSet(o.showBrowser);
        return {};
    }
    if (store.action == StoreAction::Export) {
        const QString file = parser.value(o.exportFile);
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv"))
            return "--export 的文件须以 .xlsx 或 .csv 结尾：" + file.toStdString();
        store.exportFile = Local(file);
        // Exporting uses the same filter rules as an ordinary batch run.
        return CheckFilter(parser, options);
    }
    if (store.action == StoreAction::Status)
        return {};
    // Equal answers mean both options or neither; exactly one source of videos is needed.
    if (parser.isSet(o.ids) == parser.isSet(o.keywords))
        return "--enqueue 要和 --ids 或 --keywords 之一一起用";
    if (parser.isSet(o.place) && !parser.isSet(o.keywords))
        return "--place 只用于 --keywords";
    const std::optional<long long> videoPages = Pages(parser.value(o.videoPages));
    const std::optional<long long> commentPages = Pages(parser.value(o.commentPages));
    if (!videoPages)
        return "--video-pages 须是 0 或正整数";
    // Stricter than an ordinary run, where 0 means a search alone: a queued video must have at
    // least one page to collect.
    if (!commentPages || *commentPages < 1)
        return "--enqueue 的 --comment-pages 须是正整数";
    options.videoPages = *videoPages;
    options.commentPages = *commentPages;
    options.searches = parser.isSet(o.keywords);
    options.mode = parser.isSet(o.place) ? engine::SearchMode::Place : engine::SearchMode::Keyword;
    // The file is read last, so a mistake in the options is reported before any file is opened.
    return options.searches ? ReadLines(parser, o.keywords, options.keywords)
                            : ReadLines(parser, o.ids, options.videoIds);
}

// Fills `options` from a parsed command line; the error for the user when it cannot run.
std::string Check(const QCommandLineParser& parser, BatchOptions& options)
{
    const Options& o = Option();
    if (!parser.positionalArguments().isEmpty())
        return "多余的参数：" + parser.positionalArguments().join(QLatin1Char(' ')).toStdString();
    if (std::string error = CheckRegionSource(parser, options); !error.empty())
        return error;
    // Any option that belongs to the store sends the whole command line to CheckStore, even when
    // no action was given, so that the error can name what is lacking.
    if (parser.isSet(o.store) || parser.isSet(o.enqueue) || parser.isSet(o.worker) || parser.isSet(o.status) ||
        parser.isSet(o.exportFile) || parser.isSet(o.follow) || parser.isSet(o.leaseSeconds))
        return CheckStore(parser, options);
    options.resume = parser.isSet(o.resume);
    // A resumed run leaves before the checks below, which would demand ids or keywords and an
    // output file.
    if (options.resume)
        return CheckResume(parser, options);
    if (!options.resume && parser.isSet(o.ids) == parser.isSet(o.keywords))
        return "请给出 --ids 或 --keywords 之一，或用 --resume 继续上次中断的采集";
    if (parser.isSet(o.place) && !parser.isSet(o.keywords))
        return "--place 只用于 --keywords";
    const std::optional<long long> videoPages = Pages(parser.value(o.videoPages));
    const std::optional<long long> commentPages = Pages(parser.value(o.commentPages));
    if (!videoPages)
        return "--video-pages 须是 0 或正整数";
    if (!commentPages)
        return "--comment-pages 须是 0 或正整数";
    // Both numbers come from the defaults when not given, so a plain run fetches one page of
    // videos per keyword and one page of comments per video.
    options.videoPages = *videoPages;
    options.commentPages = *commentPages;
    options.searches = parser.isSet(o.keywords);
    options.mode = parser.isSet(o.place) ? engine::SearchMode::Place : engine::SearchMode::Keyword;
    options.videoIdsOutput = Local(parser.value(o.videoIdsOutput));
    options.browserPath = Local(parser.value(o.browser));
    options.showBrowser = parser.isSet(o.showBrowser);
    options.retryFailedRegions = parser.isSet(o.retryFailedRegions);

    // With comments to collect an output file is required. Without them the run must be a search
    // that writes its ids somewhere, and options that only concern comments are refused rather
    // than ignored.
    if (options.commentPages > 0) {
        const QString output = parser.value(o.output);
        const QString suffix = QFileInfo(output).suffix().toLower();
        if (output.isEmpty())
            return "采集评论时请用 --out 指定输出文件（.xlsx 或 .csv）";
        if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv"))
            return "--out 的文件须以 .xlsx 或 .csv 结尾：" + output.toStdString();
        options.output = Local(output);
    } else {
        if (!options.searches)
            return "--comment-pages 0 不采集评论，--ids 就没有事可做";
        if (parser.isSet(o.output))
            return "--comment-pages 0 不采集评论，不会写 --out；搜到的视频请用 --video-ids-out 写出";
        // The ids are all that a search alone leaves behind, so it needs a file for them.
        if (options.videoIdsOutput.empty())
            return "只搜索时请用 --video-ids-out 指定视频 ID 文件";
        if (parser.isSet(o.regionSummary))
            return "--comment-pages 0 不采集评论，没有 --region-summary 的地区表";
    }
    if (std::string problem = CheckSummary(parser, options); !problem.empty())
        return problem;

    if (std::string problem = CheckFilter(parser, options); !problem.empty())
        return problem;

    return options.searches ? ReadLines(parser, o.keywords, options.keywords)
                            : ReadLines(parser, o.ids, options.videoIds);
}

}  // namespace

BatchCommand ParseBatchCommand(const QStringList& arguments)
{
    // parse() is used rather than process(), which would print Qt's own message and exit the
    // program on an error.
    QCommandLineParser parser;
    Configure(parser);
    BatchCommand command;
    if (!parser.parse(arguments)) {
        command.error = parser.errorText().toStdString();
        return command;
    }
    // Help is answered before --batch is required, so "korvex --help" works alone. A line that
    // does not parse, such as one with an unknown option, has already returned its error.
    if (parser.isSet(Option().help)) {
        command.help = true;
        return command;
    }
    if (!parser.isSet(Option().batch)) {
        command.error = "命令行参数只用于 --batch";
        return command;
    }
    // Checked in a local object and handed over only on success, so a failed check gives the
    // caller an error and no half-filled options.
    BatchOptions options;
    command.error = Check(parser, options);
    if (command.error.empty())
        command.options = std::move(options);
    return command;
}

QString BatchHelpText()
{
    // A first pass collects the names and the widest of them, as the description column must be
    // known before any option is written.
    std::vector<std::string> names;
    int nameColumns = 0;
    for (const QCommandLineOption* option : Listed()) {
        std::string name;
        for (const QString& alias : option->names()) {
            // --help-all is there for those used to it, not to be shown.
            if (alias == QStringLiteral("help-all"))
                continue;
            // A one-letter name gets a single dash, which makes the help option read "-h, --help".
            name += (name.empty() ? "" : ", ") + std::string(alias.size() == 1 ? "-" : "--") + alias.toStdString();
        }
        if (!option->valueName().isEmpty())
            name += " <" + option->valueName().toStdString() + ">";
        nameColumns = std::max(nameColumns, TextColumns(name));
        names.push_back(std::move(name));
    }

    std::string text = "用法：korvex [选项]\n";
    for (const QString& paragraph : kDescription.split(QLatin1Char('\n')))
        text += Wrapped(paragraph.toStdString(), 0, kHelpColumns);
    text += "\n选项：\n";
    // Two spaces stand before the name and two after the widest one. If that takes 30 columns,
    // descriptions start after column 34, and shorter names are padded to the same place.
    const int descriptionColumn = 2 + nameColumns + 2;
    // The index picks a name and its option together, which holds because Listed() gives the same
    // order on every call.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string head = "  " + names[i];
        text += head + std::string(static_cast<std::size_t>(descriptionColumn - TextColumns(head)), ' ');
        // Wrapped indents its first line as well, but there the name already fills that space. The
        // margin is plain spaces, one byte each, so cutting descriptionColumn bytes removes
        // exactly the margin.
        text += Wrapped(Listed()[i]->description().toStdString(), descriptionColumn, kHelpColumns).substr(
            static_cast<std::size_t>(descriptionColumn));
    }
    return QString::fromStdString(text);
}

// Looks at the raw arguments without Qt, so it can be asked before an application object exists.
// Only exact spellings count: "--enqueue" without "--batch" gives false.
bool WantsCommandLine(int argc, char** argv)
{
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--batch") == 0 || std::strcmp(argv[i], "--help") == 0 ||
            std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help-all") == 0)
            return true;
    }
    return false;
}

}  // namespace korvex::batch
