/*
 * Sets values in the main window's boxes and checks both the text that reaches data/setsoft.ini
 * and what the next window shows from it. A typical test ends one window with Restart() and reads
 * the same boxes again, while StoredValue gives the file's own escaped text. One test keeps the
 * old window alive instead, so that saves made before any close are what counts. Another puts a
 * linked file in place before the window opens, and the last checks the escaping functions without
 * a window.
 */
#include "PumpUntil.h"
#include "WindowFixture.h"
#include "app/ReportList.h"
#include "app/SettingsStore.h"
#include "app/WindowTexts.h"
#include "platform/core/IniFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

using korvex::test::PumpUntil;
using korvex::test::Utf8;
using korvex::test::WindowFixture;

class SettingsStoreTest : public WindowFixture {
protected:
    // Loads the file anew on each call, so it tells what is on disk at that moment and not what a
    // window holds. The value comes back still escaped.
    std::string StoredValue(const char* key)
    {
        korvex::platform::IniFile ini(runDirectory.filePath("data/setsoft.ini").toStdString());
        ini.Load();
        return ini.Value("编辑框", key);
    }
};

TEST_F(SettingsStoreTest, FirstStartCreatesDataAndShowsTheFormDefaults)
{
    EXPECT_TRUE(QDir(runDirectory.filePath("data")).exists());
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_搜索关键词")->toPlainText(), Utf8(korvex::app::kVendorNotice));
    EXPECT_EQ(Find<QLineEdit>("编辑框_视频页数")->text(), "1");
    EXPECT_EQ(Find<QLineEdit>("编辑框_评论页数")->text(), "1");
    EXPECT_EQ(Find<QLineEdit>("编辑框_谷歌浏览器")->text(), "");
    EXPECT_TRUE(Find<QRadioButton>("单选框1")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("单选框2")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("选择框1")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("选择框2")->isChecked());
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
    EXPECT_EQ(window->CommentList()->RowCount(), 0);
}

TEST_F(SettingsStoreTest, CloseAndRestartRestoresEveryBox)
{
    Find<QLineEdit>("编辑框_谷歌浏览器")->setText("/usr/bin/chromium");
    // Covers a quoted line, an empty line in the middle and a last line without a break; the box
    // for the export keywords below ends in a break, which must survive too.
    Find<QPlainTextEdit>("编辑框_搜索关键词")->setPlainText(Utf8("美食\n\"旅游\"\n\nlast"));
    Find<QLineEdit>("编辑框_视频页数")->setText("3");
    // The page boxes are stored as plain text: a value that is no number is neither refused nor
    // replaced by the default.
    Find<QLineEdit>("编辑框_评论页数")->setText("abc");
    Find<QPlainTextEdit>("编辑框_导出关键词")->setPlainText(Utf8("浙江\n"));
    Restart();

    EXPECT_EQ(Find<QLineEdit>("编辑框_谷歌浏览器")->text(), "/usr/bin/chromium");
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_搜索关键词")->toPlainText(), Utf8("美食\n\"旅游\"\n\nlast"));
    EXPECT_EQ(Find<QLineEdit>("编辑框_视频页数")->text(), "3");
    EXPECT_EQ(Find<QLineEdit>("编辑框_评论页数")->text(), "abc");
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_导出关键词")->toPlainText(), Utf8("浙江\n"));
    // Each break becomes its own mark, so the empty line shows as two marks in a row between the
    // closing quote's mark and "last".
    EXPECT_EQ(StoredValue("编辑框_搜索关键词"), "美食><br><#引号旅游#引号><br><><br><last");
}

TEST_F(SettingsStoreTest, AnEmptiedBoxIsStoredEmptyAndShowsItsDefaultAgain)
{
    Find<QPlainTextEdit>("编辑框_搜索关键词")->clear();
    Find<QLineEdit>("编辑框_视频页数")->clear();
    Restart();
    // Closing writes the key of each box, also of those this test never touched. HasValue is asked
    // because an empty value alone would not prove that the key is there.
    for (const char* key : {"编辑框_谷歌浏览器", "编辑框_搜索关键词", "编辑框_视频页数", "编辑框_评论页数", "编辑框_导出关键词"}) {
        korvex::platform::IniFile ini(runDirectory.filePath("data/setsoft.ini").toStdString());
        ini.Load();
        EXPECT_TRUE(ini.HasValue("编辑框", key)) << key;
    }
    // Read after the new window has opened: the box shows "1" while the file still holds the empty
    // text, so showing a default does not store it.
    EXPECT_EQ(StoredValue("编辑框_视频页数"), "");
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_搜索关键词")->toPlainText(), Utf8(korvex::app::kVendorNotice));
    EXPECT_EQ(Find<QLineEdit>("编辑框_视频页数")->text(), "1");
}

TEST_F(SettingsStoreTest, TheMarksThemselvesComeBackAsLineBreakAndQuote)
{
    // Escaping does not protect text that already looks like a mark, so such text changes on its
    // first round trip. Here one break and one quote come back in place of the typed marks.
    Find<QLineEdit>("编辑框_谷歌浏览器")->setText(Utf8("a><br><b#引号c"));
    Restart();
    EXPECT_EQ(Find<QLineEdit>("编辑框_谷歌浏览器")->text(), Utf8("a\nb\"c"));

    Find<QPlainTextEdit>("编辑框_导出关键词")->setPlainText(Utf8("x><br><y#引号"));
    Restart();
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_导出关键词")->toPlainText(), Utf8("x\ny\""));
}

// What is typed and ticked is saved a moment after it changes, and at once when a run starts: a
// window that never gets to close (a crash, a kill) leaves it for the next start all the same.
TEST_F(SettingsStoreTest, TextsAndOptionsOfAWindowThatNeverClosedComeBack)
{
    Find<QPlainTextEdit>("编辑框_搜索关键词")->setPlainText(Utf8("美食\n旅游"));
    Find<QLineEdit>("编辑框_视频页数")->setText("4");
    Find<QPlainTextEdit>("编辑框_导出关键词")->setPlainText(Utf8("浙江"));
    Find<QRadioButton>("单选框2")->setChecked(true);
    Find<QCheckBox>("选择框2")->setChecked(true);
    EXPECT_EQ(StoredValue("编辑框_视频页数"), "") << "not on every keystroke";
    // Pumping lets the delayed save run. The keyword box was changed in the same burst, so its
    // text is expected on disk as soon as the page count is.
    ASSERT_TRUE(PumpUntil([&] { return StoredValue("编辑框_视频页数") == "4"; }));
    EXPECT_EQ(StoredValue("编辑框_搜索关键词"), "美食><br><旅游");

    // Typed right before the search is started: saved by the click, before any pause.
    Find<QLineEdit>("编辑框_评论页数")->setText("7");
    QTest::mouseClick(Find<QPushButton>("按钮_开始"), Qt::LeftButton);
    EXPECT_EQ(StoredValue("编辑框_评论页数"), "7");

    // Moving the window out keeps it alive until the test ends, so nothing it does on closing can
    // have filled the file before the second window reads it.
    const std::unique_ptr<korvex::app::MainWindow> neverClosed = std::move(window);
    OpenWindow();
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_搜索关键词")->toPlainText(), Utf8("美食\n旅游"));
    EXPECT_EQ(Find<QLineEdit>("编辑框_视频页数")->text(), "4");
    EXPECT_EQ(Find<QLineEdit>("编辑框_评论页数")->text(), "7");
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_导出关键词")->toPlainText(), Utf8("浙江"));
    EXPECT_FALSE(Find<QRadioButton>("单选框1")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("单选框2")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("选择框1")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("选择框2")->isChecked());

    // Ticked back to the defaults, they come back as defaults.
    Find<QRadioButton>("单选框1")->setChecked(true);
    Find<QCheckBox>("选择框2")->setChecked(false);
    Restart();
    EXPECT_TRUE(Find<QRadioButton>("单选框1")->isChecked());
    EXPECT_FALSE(Find<QRadioButton>("单选框2")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("选择框2")->isChecked());
}

// A file written by an editor elsewhere: a byte-order mark, a mode the user chose, and a link
// from the data folder to where the user keeps it.
TEST_F(SettingsStoreTest, AFileTheUserKeepsElsewhereIsReadAndWrittenAsItIs)
{
    // The first window has to be gone before the file is swapped, or its save on closing could
    // write over what is prepared here.
    window.reset();
    const QString data = runDirectory.filePath("data");
    const QString kept = runDirectory.filePath("kept.ini");
    // A link cannot be created over an existing name, so the file left by the first window goes
    // first.
    QFile::remove(data + QStringLiteral("/setsoft.ini"));
    {
        // The block closes the file, which flushes it, before its mode is set and a window reads
        // it.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The section name follows the byte-order mark directly. If the mark were taken as part of
        // that line, the section would not be found and the 7 below would not show.
        file.write("\xEF\xBB\xBF[\xE7\xBC\x96\xE8\xBE\x91\xE6\xA1\x86]\r\n");
        file.write(Utf8("编辑框_视频页数=7\r\n").toUtf8());
    }
    ASSERT_EQ(chmod(kept.toUtf8().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(kept, data + QStringLiteral("/setsoft.ini")));

    OpenWindow();
    EXPECT_EQ(Find<QLineEdit>("编辑框_视频页数")->text(), "7");
    Find<QLineEdit>("编辑框_视频页数")->setText("8");
    Restart();

    EXPECT_EQ(Find<QLineEdit>("编辑框_视频页数")->text(), "8");
    // A save that renames a new file over this path would leave a plain file in place of the link,
    // and could lose the mode checked below.
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/setsoft.ini")).isSymLink());
    struct stat saved {};
    ASSERT_EQ(stat(kept.toUtf8().constData(), &saved), 0);
    // The mask drops the file type bits, leaving the permission bits to compare.
    EXPECT_EQ(saved.st_mode & 07777, 0600u);
    // Hidden files are listed as well, so a temporary file left behind by saving would be noticed.
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("setsoft.ini")});
}

// A carriage return with its line feed counts as one break and gives one mark, the same as a lone
// line feed. Unescaping gives a line feed for either, so the carriage return does not come back.
// The two characters of the quote's mark without their "#" are ordinary text and survive the round
// trip.
TEST(SettingsEscaping, LineBreaksFirstThenQuotes)
{
    using korvex::app::EscapeSettingText;
    using korvex::app::UnescapeSettingText;
    EXPECT_EQ(EscapeSettingText("a\r\nb\nc\"d"), Utf8("a><br><b><br><c#引号d"));
    EXPECT_EQ(UnescapeSettingText(Utf8("a><br><b#引号")), "a\nb\"");
    EXPECT_EQ(UnescapeSettingText(EscapeSettingText(Utf8("引号\"\n"))), Utf8("引号\"\n"));
}
