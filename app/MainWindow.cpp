/*
 * Builds the main window's controls at fixed places, restores their saved texts and turns clicks
 * into signals for the workflows connected from outside. Some clicks first pass a handler that
 * saves the texts or checks that the browser is ready or a collection is running. Buttons are
 * found again by object name, so a name given in BuildControls must match the one used in
 * ConnectHandlers. On a resize the lists are laid out afresh from the geometries recorded at build
 * time. Edits restart a short timer that saves the texts, and closing saves them at once.
 */
#include "app/MainWindow.h"

#include "app/ProgressStatusLine.h"
#include "app/ReportList.h"
#include "app/SettingsDialog.h"
#include "app/SettingsStore.h"
#include "app/WindowTexts.h"
#include "platform/core/AppConfig.h"
#include "platform/qt/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace korvex::app {

namespace {

// Long enough that typing saves once a pause, short enough that a crash loses at most a second.
constexpr int kSaveTextsDelayMs = 1000;

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Creates a control as a child of parent, which then owns and deletes it. The geometry is relative
// to that parent, so controls in a group count from the group's corner.
template <typename Control>
Control* Place(QWidget* parent, const char* name, QRect geometry, const char* text = nullptr)
{
    auto* control = new Control(parent);
    control->setObjectName(Text(name));
    control->setGeometry(geometry);
    // Decided at compile time: a control type without setText, such as QPlainTextEdit, skips this
    // block, and a text passed for it would be ignored.
    if constexpr (requires(Control* c) { c->setText(QString()); }) {
        if (text)
            control->setText(Text(text));
    }
    return control;
}

QGroupBox* PlaceGroup(QWidget* parent, const char* name, QRect geometry, const char* title)
{
    auto* group = Place<QGroupBox>(parent, name, geometry);
    group->setTitle(Text(title));
    return group;
}

}  // namespace

// The order of the steps matters. ConnectHandlers needs the controls that BuildControls made, and
// the texts are restored before SaveTextsWhenChanged connects the boxes, so that filling them does
// not start a save. Qt holds back the resize event of a window not yet shown, so resizeEvent finds
// the lists and the status line in place.
MainWindow::MainWindow(ApplicationState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(Text(kMainWindowCaption));
    setGeometry(QRect(QPoint(50, 50), kFirstSize));
    setMinimumSize(kFirstSize);
    BuildControls();
    statusLine_ = new ProgressStatusLine(state_, Text(kMainWindowCaption), this);
    PlaceStatusLine();
    ConnectHandlers();
    RestoreEditTexts(this);
    SaveTextsWhenChanged();
}

void MainWindow::SaveTextsWhenChanged()
{
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(kSaveTextsDelayMs);
    connect(saveTimer_, &QTimer::timeout, this, &MainWindow::SaveTextsNow);
    // Starting a running timer restarts it, so only a pause leads to a save: changes at 0, 400 and
    // 900 ms are saved once, at 1900 ms.
    const auto changed = [this] { saveTimer_->start(); };
    // findChildren also looks inside the group boxes, but only finds what exists now: a box
    // created later would not be watched.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        connect(box, &QLineEdit::textChanged, this, changed);
    for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>())
        connect(box, &QPlainTextEdit::textChanged, this, changed);
    // These need naming one by one, since a search for all buttons would also catch the push
    // buttons.
    for (QAbstractButton* option : std::initializer_list<QAbstractButton*>{keywordMode_, placeMode_, exportByText_,
                                                                           exportByRegion_})
        connect(option, &QAbstractButton::toggled, this, changed);
}

void MainWindow::SaveTextsNow()
{
    // Drops a save that is still pending, as the one below already covers its changes.
    saveTimer_->stop();
    SaveEditTexts(this);
}

void MainWindow::BuildControls()
{
    // Ends where the path box begins, which its text still fits.
    Place<QLabel>(this, "标签1", {4, 8, 96, 24}, "谷歌浏览器路径：");
    chromePath_ = Place<QLineEdit>(this, "编辑框_谷歌浏览器", {100, 8, 664, 24});
    Place<QPushButton>(this, "按钮3", {769, 7, 40, 24}, "获取");
    Place<QPushButton>(this, "按钮1", {819, 8, 128, 24}, "1 初始化浏览器");
    // At the row's right end, in line with the export group's edge; the room left of it is free.
    Place<QPushButton>(this, "按钮_设置", {1000, 7, 56, 24}, "设置");

    QGroupBox* search = PlaceGroup(this, "分组框1", {3, 48, 621, 144}, "搜索关键词：（一行一个） ");
    keywords_ = Place<QPlainTextEdit>(search, "编辑框_搜索关键词", {13, 24, 424, 96});
    // Only a starting text: RestoreEditTexts runs after the controls are built and can replace it.
    keywords_->setPlainText(Text(kVendorNotice));
    keywordMode_ = Place<QRadioButton>(search, "单选框1", {269, 120, 80, 24}, "按关键词");
    keywordMode_->setChecked(true);
    // Radio buttons with the same parent exclude each other in Qt, so checking one clears the
    // other without any code here. Both must stay children of the search group for that.
    placeMode_ = Place<QRadioButton>(search, "单选框2", {352, 120, 80, 24}, "按区域搜");
    Place<QLabel>(search, "标签4", {445, 8, 168, 20}, "每翻1页10条内容 -1");
    Place<QLabel>(search, "标签2", {445, 32, 96, 24}, "关键词获取页数：");
    videoPages_ = Place<QLineEdit>(search, "编辑框_视频页数", {549, 32, 48, 24}, "1");
    Place<QLabel>(search, "标签3", {445, 64, 96, 24}, "视频评论页数：");
    commentPages_ = Place<QLineEdit>(search, "编辑框_评论页数", {549, 64, 48, 24}, "1");
    startButton_ = Place<QPushButton>(search, "按钮_开始", {504, 104, 101, 24}, kStartSearchCaption);
    // In the group's free corner left of the mode buttons, not over the keyword box.
    Place<QPushButton>(search, "按钮9", {197, 120, 64, 24}, "官方Q群");

    // The ID, 地区, sec_uid and 时间 columns are wide enough for a typical value: a 19-digit id,
    // "IP属地：广东", the telling start of a sec_uid, a whole time.
    QGroupBox* videos = PlaceGroup(this, "分组框2", {4, 200, 428, 432}, "视频列表");
    auto* importIds = Place<QPushButton>(videos, "按钮2", {249, 9, 96, 20}, "导入视频ID");
    auto* clearVideos = Place<QPushButton>(videos, "按钮6", {360, 7, 64, 24}, "清空列表");
    // JournalRestore fills these columns by position and finds a video by the text in column 2, so
    // moving a column means changing the numbers there too.
    videoList_ = new ReportList({{"序号", 50, Qt::AlignLeft},
                                 {"视频名", 100, Qt::AlignLeft},
                                 {"ID", 155, Qt::AlignLeft},
                                 {"状态", 100, Qt::AlignHCenter},
                                 {"时间", 135, Qt::AlignLeft}},
                                videos);
    videoList_->setObjectName(Text("超级列表框1"));
    videoList_->setGeometry(5, 32, 415, 400);

    QGroupBox* comments = PlaceGroup(this, "分组框3", {440, 200, 624, 432}, "评论列表");
    // Left of the list's other buttons, clear of the group's title.
    auto* statistics = Place<QPushButton>(comments, "按钮_统计", {318, 8, 82, 24}, "统计图表");
    auto* stopComments = Place<QPushButton>(comments, "按钮7", {408, 8, 130, 24}, "停止采集评论");
    auto* clearComments = Place<QPushButton>(comments, "按钮5", {552, 8, 64, 24}, "清空列表");
    // The order must match the values that RestoreComments appends. It passes eight per row, the
    // seven headed here and then the video's id.
    commentList_ = new ReportList({{"序号", 50, Qt::AlignLeft},
                                   {"用户", 100, Qt::AlignLeft},
                                   {"UID", 50, Qt::AlignLeft},
                                   {"地区", 95, Qt::AlignLeft},
                                   {"sec_uid", 160, Qt::AlignHCenter},
                                   {"内容", 150, Qt::AlignLeft},
                                   {"时间", 135, Qt::AlignLeft}},
                                  comments, 1);
    commentList_->setObjectName(Text("用户列表"));
    commentList_->setGeometry(8, 32, 616, 400);

    // Records a list's geometries as they are at the window's first size. PlaceListSides starts
    // from them on each resize, so this must run after the controls have been placed and before
    // anything moves them.
    auto sideOf = [](QWidget* group, QWidget* list, std::vector<QWidget*> buttons) {
        ListSide side;
        side.group = group;
        side.list = list;
        side.firstGroup = group->geometry();
        side.firstList = list->geometry();
        for (QWidget* button : buttons)
            side.firstButtons.push_back(button->geometry());
        // Moved only after the loop above has read the buttons' places.
        side.buttons = std::move(buttons);
        return side;
    };
    // The video side must come first: PlaceListSides gives index 0 the left place and moves index
    // 1 to the right by the width the first one gained.
    listSides_ = {sideOf(videos, videoList_, {importIds, clearVideos}),
                  sideOf(comments, commentList_, {statistics, stopComments, clearComments})};

    QGroupBox* exportGroup = PlaceGroup(this, "分组框4", {640, 48, 416, 144}, "导出设置");
    // One line: two do not fit between the group's title and the box.
    Place<QLabel>(exportGroup, "标签5", {16, 19, 184, 24}, "导出关键词（一行一个）");
    exportKeywords_ = Place<QPlainTextEdit>(exportGroup, "编辑框_导出关键词", {16, 48, 200, 88});
    exportByText_ = Place<QCheckBox>(exportGroup, "选择框1", {232, 24, 160, 24}, "根据评论内容导出");
    exportByRegion_ = Place<QCheckBox>(exportGroup, "选择框2", {232, 56, 112, 24}, "根据地区导出");
    Place<QLabel>(exportGroup, "标签6", {232, 88, 168, 20}, "不选择以上内容则全部导出");
    Place<QPushButton>(exportGroup, "按钮4", {296, 112, 96, 24}, "导出");
}

void MainWindow::ConnectHandlers()
{
    // Gives null for a name that no button has. The connection then fails at run time with no
    // error from the compiler, so a renamed button silently stops working.
    auto button = [this](const char* name) { return findChild<QPushButton*>(Text(name)); };
    // A signal connected to a signal is passed straight on. Start, stop and the double-click go to
    // methods instead, because they have something to check first.
    connect(button("按钮3"), &QPushButton::clicked, this, &MainWindow::FindBrowserClicked);
    connect(button("按钮1"), &QPushButton::clicked, this, &MainWindow::InitialiseBrowserClicked);
    connect(startButton_, &QPushButton::clicked, this, &MainWindow::OnStartClicked);
    connect(button("按钮9"), &QPushButton::clicked, this,
            [] { platform::Dialogs().OpenAddress(Text(kCommunityPageAddress)); });
    connect(button("按钮2"), &QPushButton::clicked, this, &MainWindow::ImportVideoIdsClicked);
    connect(button("按钮6"), &QPushButton::clicked, this, &MainWindow::ClearVideoListClicked);
    connect(button("按钮5"), &QPushButton::clicked, this, &MainWindow::ClearCommentListClicked);
    connect(button("按钮7"), &QPushButton::clicked, this, &MainWindow::OnStopCommentsClicked);
    connect(button("按钮4"), &QPushButton::clicked, this, &MainWindow::ExportClicked);
    connect(button("按钮_设置"), &QPushButton::clicked, this, &MainWindow::OpenSettings);
    connect(button("按钮_统计"), &QPushButton::clicked, this, &MainWindow::StatisticsClicked);
    connect(videoList_, &ReportList::RowDoubleClicked, this, &MainWindow::OnVideoListDoubleClicked);
}

void MainWindow::OpenSettings()
{
    // At most one settings dialog is open: a second click brings the open one to the front, which
    // also keeps what was typed in it.
    if (auto* open = findChild<SettingsDialog*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new SettingsDialog(this);
    // Without this a closed dialog would live on as a hidden child, and the search above would
    // raise it instead of making a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SettingsDialog::Saved, this, [this](const QStringList& waitingForBrowser) {
        if (waitingForBrowser.isEmpty())
            return;
        platform::Dialogs().ShowMessage(this,
                                        QStringLiteral("设置已保存。") + waitingForBrowser.join(QStringLiteral("、")) +
                                            QStringLiteral("在下次启动浏览器时生效（已在运行的浏览器不受影响），"
                                                           "请重新点击“1 初始化浏览器”。"),
                                        platform::MessageIcon::Information, platform::MessageButtons::Ok);
    });
    // Returns at once, unlike exec(), so the window's thread is not held up. The dialog still
    // blocks input to this window until it is closed.
    dialog->open();
}

bool MainWindow::BrowserReadyElseTell()
{
    if (state_.browserReady)
        return true;
    platform::Dialogs().ShowMessage(this, Text(kInitialiseFirstMessage), platform::MessageIcon::Information,
                                    platform::MessageButtons::Ok);
    return false;
}

void MainWindow::OnStartClicked()
{
    // Saved before the browser check, so the texts are kept even when the search does not start.
    SaveTextsNow();
    if (!BrowserReadyElseTell())
        return;
    emit StartSearchClicked();
}

void MainWindow::OnVideoListDoubleClicked(int row)
{
    if (row < 0)
        return;
    SaveTextsNow();
    // Regions from the answers need no browser: without one, the comments that carry no label are
    // left without a region.
    if (platform::LoadAppConfig().regionSource != platform::RegionSourceSetting::Answer && !BrowserReadyElseTell())
        return;
    emit CollectCommentsRequested(row);
}

void MainWindow::OnStopCommentsClicked()
{
    // A negative row means that no collection is running, so the click is dropped and no signal
    // goes out.
    if (state_.collectingRow.load() < 0)
        return;
    emit StopCommentsClicked();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceListSides();
    PlaceStatusLine();
}

void MainWindow::PlaceStatusLine()
{
    // At the first size of 1080 by 660 this gives x 4, y 634, width 1072 and height 24, which
    // leaves 2 pixels free above and below within the strip.
    statusLine_->setGeometry(4, height() - kBottomStrip + 2, width() - 8, kBottomStrip - 4);
}

void MainWindow::PlaceListSides()
{
    // Never negative, so the lists do not shrink below their first size.
    const int addedWidth = std::max(0, width() - kFirstSize.width());
    // The lists share the new width as they share the first one.
    const int firstVideoWidth = listSides_[0].firstGroup.width();
    // The first widths are 428 and 624. For 200 added pixels the videos get 200 * 428 / 1052 = 81,
    // rounded down.
    const int videoWidth = addedWidth * firstVideoWidth / (firstVideoWidth + listSides_[1].firstGroup.width());
    // The comments take the remainder, 119 in that example, so rounding loses no pixel and the
    // right margin stays the same.
    const int widths[] = {videoWidth, addedWidth - videoWidth};
    int shift = 0;
    for (std::size_t i = 0; i < listSides_.size(); ++i) {
        const ListSide& side = listSides_[i];
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: 200 + 432 gives an
        // edge at 632. At a height of 660 nothing is added, at 760 it is 100.
        const int addedHeight = std::max(0, height() - kBottomStrip - (side.firstGroup.bottom() + 1));
        // Worked out from the first geometry and not the current one, so rounding errors do not
        // pile up over many resizes.
        side.group->setGeometry(side.firstGroup.translated(shift, 0).adjusted(0, 0, widths[i], addedHeight));
        side.list->setGeometry(side.firstList.adjusted(0, 0, widths[i], addedHeight));
        // A button's place counts from its group, which has already been shifted, so only the
        // group's own growth is added.
        for (std::size_t b = 0; b < side.buttons.size(); ++b)
            side.buttons[b]->setGeometry(side.firstButtons[b].translated(widths[i], 0));
        shift += widths[i];
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A refused close leaves everything as it was: nothing is saved and Closing is not emitted.
    // Once textsSaved_ is set, a further close event neither asks nor saves again.
    if (!textsSaved_ && state_.journal.HasUnexportedComments(commentList_->RowCount()) &&
        platform::Dialogs().ShowMessage(this, QString::fromUtf8(kUnexportedCommentsQuestion),
                                        platform::MessageIcon::Warning,
                                        platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok) {
        event->ignore();
        return;
    }
    if (!textsSaved_) {
        SaveTextsNow();
        textsSaved_ = true;
    }
    QWidget::closeEvent(event);
    // Comes last, so that whoever reacts to it finds the close agreed to and the texts saved.
    emit Closing();
}

}  // namespace korvex::app
