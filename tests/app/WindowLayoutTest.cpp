/*
 * Checks the geometry of the main window: controls stay whole and apart, extra space goes to the
 * two lists, and typical values fit their columns. Helpers turn named controls into rectangles in
 * window coordinates, so that controls with different parents can be compared. The fixture themes
 * and shows the window before a test body runs; the tests then resize it and measure at once,
 * without running the event loop in between.
 */
#include "WindowFixture.h"
#include "app/ReportList.h"
#include "app/WindowTheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <iterator>
#include <optional>
#include <vector>

using korvex::app::MainWindow;
using korvex::app::ReportList;
using korvex::test::Utf8;

namespace {

// The window's own controls: the named widgets below it. The parts Qt builds inside a control
// (viewports, scroll bars, headers) carry no name or one of Qt's.
std::vector<QWidget*> Controls(QWidget* window)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QStringLiteral("qt_")))
            controls.push_back(widget);
    }
    return controls;
}

QRect InWindow(QWidget* control, QWidget* window)
{
    return {control->mapTo(window, QPoint(0, 0)), control->size()};
}

// Where the control draws its caption, as its style lays it out; nullopt for controls without one.
std::optional<QRect> CaptionArea(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->contentsRect();
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button)
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(button);
    // initFrom takes over the widget's rectangle, state and font metrics but not its caption, so
    // the text is set by hand.
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    // A check box or radio button draws an indicator beside its caption; its own contents element
    // leaves that width out, where the push button's would count it as room for text.
    if (qobject_cast<QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    return button->style()->subElementRect(contents, &option, button);
}

// Only for controls that CaptionArea gave an area for: the last cast is not tested, so another
// kind of widget would dereference null.
QString Caption(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return qobject_cast<QAbstractButton*>(control)->text();
}

}  // namespace

// The window as the program shows it: with its theme, on the screen.
class WindowLayoutTest : public korvex::test::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        korvex::app::ApplyWindowTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        window->show();
    }

    void TearDown() override
    {
        // The style sheet is held by the application object, which outlives the fixture; left in
        // place it would also style the windows of later tests.
        qApp->setStyleSheet(QString());
        WindowFixture::TearDown();
    }

    void ExpectEveryControlShownWhole()
    {
        const std::vector<QWidget*> controls = Controls(window.get());
        ASSERT_GE(controls.size(), 30u);
        for (QWidget* control : controls) {
            const std::string name = control->objectName().toStdString();
            EXPECT_TRUE(window->rect().contains(InWindow(control, window.get()))) << name;
            // A child is clipped to its parent even where the window has room. In a parent 200
            // wide, a control at x 150 and 80 wide ends at 230 and is cut.
            EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry())) << name << " is cut by its parent";
            if (const std::optional<QRect> area = CaptionArea(control)) {
                // TextShowMnemonic keeps a mnemonic's & out of the width, and size() follows line
                // breaks, so a caption of two lines is measured at the height of both.
                const QSize caption = QFontMetrics(control->font()).size(Qt::TextShowMnemonic, Caption(control));
                EXPECT_LE(caption.width(), area->width()) << name;
                EXPECT_LE(caption.height(), area->height()) << name;
            }
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                QWidget* a = controls[i];
                QWidget* b = controls[j];
                // A container intersects what it holds, so only unrelated pairs are compared.
                // Neighbours may touch: x 0 with width 100 covers 0 to 99 and does not intersect
                // one starting at 100.
                if (a->isAncestorOf(b) || b->isAncestorOf(a))
                    continue;
                EXPECT_FALSE(InWindow(a, window.get()).intersects(InWindow(b, window.get())))
                    << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
            }
        }
    }
};

TEST_F(WindowLayoutTest, NothingOverlapsOrIsCutAtAnySize)
{
    // The last row asks for less than the first size and expects the first size back: it is the
    // window's minimum too.
    const struct {
        const char* what;
        QSize asked;
        QSize expected;
    } sizes[] = {
        {"first size", MainWindow::kFirstSize, MainWindow::kFirstSize},
        {"larger", {1500, 950}, {1500, 950}},
        {"smaller than the first", {800, 500}, MainWindow::kFirstSize},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.what);
        window->resize(size.asked);
        EXPECT_EQ(window->size(), size.expected);
        ExpectEveryControlShownWhole();
    }
}

TEST_F(WindowLayoutTest, EnlargingGivesTheNewSpaceToTheTwoLists)
{
    const std::vector<QWidget*> controls = Controls(window.get());
    std::vector<QRect> first;
    for (QWidget* control : controls)
        first.push_back(InWindow(control, window.get()));
    auto* videos = Find<ReportList>("超级列表框1");
    auto* comments = Find<ReportList>("用户列表");
    const QSize videoFirst = videos->size();
    const QSize commentFirst = comments->size();
    const char* const listButtons[] = {"按钮2", "按钮6", "按钮7", "按钮5"};
    // right() is left + width - 1, so a button at 200 and 90 wide in a parent of 300 gives 300 -
    // 289 = 11 for 10 free pixels. Both measurements carry the extra one, so it cancels out.
    auto gapToTheRight = [this](const char* name) {
        QWidget* control = Find<QWidget>(name);
        return control->parentWidget()->width() - control->geometry().right();
    };
    std::vector<int> firstGaps;
    for (const char* button : listButtons)
        firstGaps.push_back(gapToTheRight(button));

    window->resize(MainWindow::kFirstSize + QSize(400, 240));
    // The lists share the 400 of added width, in a proportion this test leaves open, while each
    // gets the full 240 of height.
    EXPECT_EQ(videos->width() + comments->width(), videoFirst.width() + commentFirst.width() + 400);
    EXPECT_GT(videos->width(), videoFirst.width());
    EXPECT_GT(comments->width(), commentFirst.width());
    EXPECT_EQ(videos->height(), videoFirst.height() + 240);
    EXPECT_EQ(comments->height(), commentFirst.height() + 240);
    // The strip along the bottom stays free.
    for (const char* group : {"分组框2", "分组框3"})
        EXPECT_EQ(InWindow(Find<QWidget>(group), window.get()).bottom() + 1, window->height() - MainWindow::kBottomStrip)
            << group;
    // The buttons above each list keep to its right edge; nothing above the lists moves.
    for (std::size_t i = 0; i < std::size(listButtons); ++i)
        EXPECT_EQ(gapToTheRight(listButtons[i]), firstGaps[i]) << listButtons[i];
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (first[i].bottom() < InWindow(videos->parentWidget(), window.get()).top()) {
            EXPECT_EQ(InWindow(controls[i], window.get()), first[i]) << controls[i]->objectName().toStdString();
        }
    }

    window->resize(MainWindow::kFirstSize);
    // Each control must return to its recorded rectangle: positions may depend on the window's
    // size, not on the sizes it went through.
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(InWindow(controls[i], window.get()), first[i]) << controls[i]->objectName().toStdString();
}

TEST_F(WindowLayoutTest, TheColumnsShowATypicalValueWhole)
{
    const struct {
        const char* list;
        int column;
        const char* value;
    } cells[] = {
        {"超级列表框1", 2, "7301234567890123456"},
        {"超级列表框1", 3, "评论采集完成"},
        {"超级列表框1", 4, "2026-12-14 08:09:30"},
        {"用户列表", 3, "IP属地：广东"},
        {"用户列表", 4, "MS4wLjABAAAAv7iSuUzF"},
        {"用户列表", 6, "2026-12-14 08:09:30"},
    };
    for (const auto& cell : cells) {
        auto* list = Find<ReportList>(cell.list);
        if (list->RowCount() == 0)
            list->InsertRow();
        list->SetCell(0, cell.column, Utf8(cell.value));
    }
    for (const auto& cell : cells) {
        auto* list = Find<ReportList>(cell.list);
        // The width the list's own delegate asks for the column's cells.
        const QAbstractItemView* view = list;
        // Qt's table and tree views redeclare sizeHintForColumn as protected, while
        // QAbstractItemView has it public; hence the call through the base pointer.
        EXPECT_LE(view->sizeHintForColumn(cell.column), list->columnWidth(cell.column)) << cell.value;
    }
}
