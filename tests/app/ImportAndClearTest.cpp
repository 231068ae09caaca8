/*
 * Drives importing and clearing through button clicks on a window with its workflows connected,
 * while the fixture's dialogs supply the chosen file and the answers. Import writes raw bytes to a
 * file, makes it the dialog's choice and clicks; the tests then compare list rows, read back
 * through Row, with what those bytes should give. Imports within one test add up in the same list.
 */
#include "WindowFixture.h"
#include "app/ReportList.h"
#include "app/VideoIdImport.h"
#include "app/Workflows.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

using korvex::app::ReportList;
using korvex::platform::MessageAnswer;
using korvex::test::Utf8;
using korvex::test::WindowFixture;

class ImportAndClearTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        korvex::app::ConnectWorkflows(*window);
    }

    // An ASSERT in here leaves this helper alone; it does not stop the test that called it.
    void Import(const QByteArray& bytes)
    {
        const QString path = runDirectory.filePath("ids.txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the bytes, so the import started by the click below finds the whole
        // file.
        file.close();
        dialogs.fileToOpen = path;
        QTest::mouseClick(Find<QPushButton>("按钮2"), Qt::LeftButton);
    }

    QStringList Row(int row)
    {
        QStringList cells;
        for (int column = 0; column < 5; ++column)
            cells << window->VideoList()->Cell(row, column);
        return cells;
    }
};

TEST_F(ImportAndClearTest, CrLfFileGivesOneRowPerId)
{
    Import("7001\r\n7002\r\n");
    ASSERT_EQ(window->VideoList()->RowCount(), 2);
    EXPECT_EQ(Row(0), (QStringList{"1", "1", "7001", Utf8("导入完成"), ""}));
    EXPECT_EQ(Row(1), (QStringList{"2", "2", "7002", Utf8("导入完成"), ""}));
    EXPECT_EQ(dialogs.fileFilters, QStringList{Utf8("文本文件（*.txt）|*.txt")});
}

TEST_F(ImportAndClearTest, LfLinesByteOrderMarkAndGbkAreReadAsTheUserMeantThem)
{
    Import("7001\n7002");
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, 7003
    // would belong to the last escape.
    Import("\xEF\xBB\xBF" "7003\r\n");
    Import("\xC3\xC0\xCA\xB3\r\n\r\n 7004 \r\n");  // GBK for 美食, an empty line, blanks kept
    // 2 + 1 + 3 rows: the empty line between two others gives a row with an empty ID, but the line
    // end after the last ID opens no further row.
    ASSERT_EQ(window->VideoList()->RowCount(), 6);
    EXPECT_EQ(Row(0)[2], "7001");
    EXPECT_EQ(Row(1)[2], "7002");
    EXPECT_EQ(Row(2)[2], "7003");
    EXPECT_EQ(Row(3)[2], Utf8("美食"));
    EXPECT_EQ(Row(4)[2], "");
    EXPECT_EQ(Row(5), (QStringList{"6", "6", " 7004 ", Utf8("导入完成"), ""}));
}

TEST_F(ImportAndClearTest, ImportNumbersOnFromTheRowsThereAndCancelOrUnreadableAddsNothing)
{
    for (int i = 0; i < 5; ++i)
        window->VideoList()->InsertRow();
    Import("9001\r\n");
    EXPECT_EQ(Row(5)[0], "6");
    EXPECT_EQ(Row(5)[1], "6");

    dialogs.fileToOpen.clear();
    QTest::mouseClick(Find<QPushButton>("按钮2"), Qt::LeftButton);
    // Nothing writes this file, so opening it fails; the count stays at 5 + 1 after both clicks.
    dialogs.fileToOpen = runDirectory.filePath("missing.txt");
    QTest::mouseClick(Find<QPushButton>("按钮2"), Qt::LeftButton);
    EXPECT_EQ(window->VideoList()->RowCount(), 6);
}

TEST_F(ImportAndClearTest, ClearingAsksAndEmptiesOnlyItsOwnListOnOk)
{
    window->VideoList()->InsertRow();
    window->CommentList()->InsertRow();

    dialogs.answers = {MessageAnswer::Cancel};
    QTest::mouseClick(Find<QPushButton>("按钮6"), Qt::LeftButton);
    EXPECT_EQ(window->VideoList()->RowCount(), 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("是否要删除？删除后无法恢复。"));
    EXPECT_EQ(dialogs.messages[0].buttons, korvex::platform::MessageButtons::OkCancel);

    dialogs.answers = {MessageAnswer::Ok};
    QTest::mouseClick(Find<QPushButton>("按钮6"), Qt::LeftButton);
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
    EXPECT_EQ(window->CommentList()->RowCount(), 1);

    dialogs.answers = {MessageAnswer::Ok};
    QTest::mouseClick(Find<QPushButton>("按钮5"), Qt::LeftButton);
    EXPECT_EQ(window->CommentList()->RowCount(), 0);
}

// An id the list holds already, whether from this file or before it, is listed once.
TEST_F(ImportAndClearTest, AnIdTheListHoldsIsNotImportedAgain)
{
    Import("7001\r\n7002\r\n");
    // Of these four lines the first 7003 alone is new. It is numbered 3, so skipped lines use up
    // no number.
    Import("7002\r\n7003\r\n7003\r\n7001\r\n");
    ASSERT_EQ(window->VideoList()->RowCount(), 3);
    EXPECT_EQ(Row(2), (QStringList{"3", "3", "7003", Utf8("导入完成"), ""}));
}
