/*
 * Drives the settings dialog through its widgets and checks the outcome in the reasons beside the
 * boxes, the settings file and the loaded configuration. A test first prepares the file and the
 * environment variables, then calls Open(), and only then types, reads reasons or clicks, because
 * those helpers work on the opened dialog. What was saved is read back from the disk, not from the
 * dialog. The closing test needs no window and holds the selector check to the table it shares
 * with the browser test.
 */
#include "SelectorCases.h"
#include "WindowFixture.h"
#include "app/SelectorCheck.h"
#include "app/SettingFields.h"
#include "app/SettingsDialog.h"
#include "platform/core/AppConfig.h"
#include "platform/core/IniFile.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsFile.h"
#include "tests/support/ScopedEnvironment.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using korvex::app::SettingsDialog;
using korvex::platform::IniFile;
using korvex::test::Utf8;
using korvex::test::WindowFixture;

namespace {

// The variables of every setting start unset, so that the machine's own cannot change a case.
class SettingsDialogTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        for (const korvex::app::SettingField& field : korvex::app::SettingFields())
            environment.Unset(field.environment);
    }

    void TearDown() override
    {
        // The dialog is destroyed while the window passed to its constructor still exists. A Qt
        // parent deletes the children it still has, so letting the window go first would risk a
        // second deletion through the unique_ptr.
        dialog.reset();
        // Logging is set up again from an empty argument, so that each test ends with the same
        // setup whatever level it worked with.
        korvex::platform::InitLogging({});
        WindowFixture::TearDown();
    }

    // The file and the variables must hold their test values before this call. A second call
    // builds the new dialog before the old one is destroyed, and references to the old one then
    // dangle.
    SettingsDialog& Open()
    {
        dialog = std::make_unique<SettingsDialog>(window.get());
        dialog->show();
        return *dialog;
    }

    // Null for a setting whose box is not a line edit, such as the combo box of LogLevel, so
    // Type() cannot be used for that key.
    QLineEdit* Line(const char* key) { return qobject_cast<QLineEdit*>(dialog->Box(key)); }

    // The label is found by its object name: "AppToken" looks for "设置_AppToken_原因". The key must
    // be one that has such a label, since the result is used without a null test.
    QString Reason(const char* key)
    {
        return dialog->findChild<QLabel*>(QStringLiteral("设置_") + QString::fromUtf8(key) + QStringLiteral("_原因"))
            ->text();
    }

    QPushButton* SaveButton() { return dialog->findChild<QPushButton*>(QStringLiteral("设置_保存")); }

    // Types `text` into the box of `key` as a user would, after clearing it; what has no key of its
    // own (Chinese) comes in as an input method hands it over.
    void Type(const char* key, const QString& text)
    {
        QLineEdit* line = Line(key);
        line->selectAll();
        // With everything selected, one Delete empties the box through a key event, as a user's
        // key press would.
        QTest::keyClick(line, Qt::Key_Delete);
        bool ascii = true;
        // One character outside ASCII sends the whole text through insert(). An empty text counts
        // as ASCII and types nothing, so Type(key, QString()) only clears the box.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(line, text);
        else
            line->insert(text);
    }

    std::string Stored(const char* section, const char* key)
    {
        // A new IniFile is loaded on each call, so the value is the one on the disk at that
        // moment.
        IniFile ini(korvex::platform::SettingsFilePath());
        ini.Load();
        return ini.Value(section, key);
    }

    korvex::test::ScopedEnvironment environment;
    // Null until Open(). Saving only hides the dialog, so its boxes can still be read until
    // TearDown().
    std::unique_ptr<SettingsDialog> dialog;
};

// The port cases sit on both sides of each limit: 1 and 65535 pass, 0 and 65536 do not. The port
// of twenty nines does not fit in 64 bits, so a conversion that wrapped around or stopped early
// would show here.
TEST_F(SettingsDialogTest, EveryValueIsCheckedAsItIsTypedWithTheReasonBesideIt)
{
    const struct {
        const char* key;
        const char* typed;
        const char* reason;  // a part of the reason shown; empty when the value can be saved
    } cases[] = {
        {"ServiceBaseAddress", "https://api.example.com/v1", ""},
        {"ServiceBaseAddress", "HTTP://127.0.0.1:8080", ""},
        {"ServiceBaseAddress", "", ""},
        {"ServiceBaseAddress", "api.example.com", "http:// 或 https://"},
        {"ServiceBaseAddress", "ftp://api.example.com", "http:// 或 https://"},
        {"ServiceBaseAddress", "https://", "主机名"},
        {"ServiceBaseAddress", "http://:80/x", "主机名"},
        {"ServiceBaseAddress", "http://a b", "空格"},
        {"ProfilePageAddress", "www.douyin.com", "http:// 或 https://"},
        {"AppToken", "0123abcdEF-_.~", ""},
        {"AppToken", "abc def", "ASCII"},
        {"AppToken", "令牌", "ASCII"},
        {"DevToolsPort", "9222", ""},
        {"DevToolsPort", "1", ""},
        {"DevToolsPort", "65535", ""},
        {"DevToolsPort", "0", "1 到 65535"},
        {"DevToolsPort", "65536", "1 到 65535"},
        {"DevToolsPort", "-1", "1 到 65535"},
        {"DevToolsPort", "92a", "1 到 65535"},
        {"DevToolsPort", "99999999999999999999", "1 到 65535"},
        {"ExtraBrowserArguments", "--headless=new --lang=zh-CN", ""},
        {"ExtraBrowserArguments", "--proxy-server=\"http://a b\"", ""},
        {"ExtraBrowserArguments", "--proxy-server=\"http://a", "引号"},
        {"ExtraBrowserArguments", "headless", "应以 - 开头"},
        {"ExtraBrowserArguments", "--user-data-dir=/tmp/x", "由程序自己设置"},
        {"ExtraBrowserArguments", "--remote-debugging-port=9222", "由程序自己设置"},
        {"RegionSelector", "#profile span.region", ""},
        {"RegionSelector", "div > p:nth-child(2)", ""},
        {"RegionSelector", "div >", "“>”之后缺少选择器"},
        {"RegionSelector", "span.a83NyFJ4[", "属性名"},
        {"RegionSelector", "p:nth-chlid(2)", "未知的伪类"},
        {"RegionSelector", "#1abc", "名称不能以数字开头"},
        {"RegionCacheHours", "0", ""},
        {"RegionCacheHours", "8760", ""},
        {"RegionCacheHours", "8761", "0 到 8760"},
        {"RegionCacheHours", "1.5", "0 到 8760"},
        {"ProtocolTraceFile", "trace.log", ""},
    };
    Open();
    for (const auto& c : cases) {
        Type(c.key, Utf8(c.typed));
        const QString reason = Reason(c.key);
        const std::string label = std::string(c.key) + " = \"" + c.typed + "\": " + reason.toStdString();
        // The empty reason needs its own branch: each string contains the empty string, so
        // contains() would pass even with a reason on display.
        if (*c.reason == '\0') {
            EXPECT_TRUE(reason.isEmpty()) << label;
            EXPECT_TRUE(SaveButton()->isEnabled()) << label;
        } else {
            EXPECT_TRUE(reason.contains(Utf8(c.reason))) << label;
            EXPECT_FALSE(SaveButton()->isEnabled()) << label;
        }
        // The Save button answers for the whole dialog. A refused ProfilePageAddress left in its
        // box would keep the button disabled when the next case, a good AppToken, expects it
        // enabled.
        Type(c.key, QString());
    }
}

TEST_F(SettingsDialogTest, SavingWritesTheSectionKeepsTheRestOfTheFileAndTheProgramReadsIt)
{
    {
        IniFile ini(korvex::platform::SettingsFilePath());
        ini.Load();
        ini.SetValue("编辑框", "编辑框_视频页数", "7");
        // A port that differs from the one typed below, so that saving really changes it.
        ini.SetValue("配置", "DevToolsPort", "9444");
        ini.SetValue("配置", "Unknown", "kept");
        ASSERT_TRUE(ini.Save());
    }
    Open();
    EXPECT_EQ(Line("DevToolsPort")->text(), "9444");
    Type("ServiceBaseAddress", "http://127.0.0.1:8080");
    Type("AppToken", "user-token");
    Type("DevToolsPort", "9555");
    // The spaces are typed on purpose: the file must end up with "6", as checked below.
    Type("RegionCacheHours", "  6 ");
    auto* level = qobject_cast<QComboBox*>(dialog->Box("LogLevel"));
    // The entry is chosen by its data, not its caption. An unknown value would give index -1 and
    // clear the selection.
    level->setCurrentIndex(level->findData(QStringLiteral("info")));
    QStringList waitingForBrowser;
    // The connection must exist before the click. It writes to a local variable by reference, so
    // the signal must not come after the test body has ended.
    QObject::connect(dialog.get(), &SettingsDialog::Saved,
                     [&waitingForBrowser](const QStringList& names) { waitingForBrowser = names; });
    QTest::mouseClick(SaveButton(), Qt::LeftButton);

    EXPECT_FALSE(dialog->isVisible());
    // Five settings were changed, but only the port is reported, and by its caption instead of its
    // key.
    EXPECT_EQ(waitingForBrowser, QStringList{Utf8("DevTools 端口")});
    EXPECT_EQ(Stored("编辑框", "编辑框_视频页数"), "7");
    EXPECT_EQ(Stored("配置", "Unknown"), "kept");
    EXPECT_EQ(Stored("配置", "RegionCacheHours"), "6");
    // The variables are unset here, so the loaded configuration shows what the file holds.
    const korvex::platform::AppConfig config = korvex::platform::LoadAppConfig();
    EXPECT_EQ(config.serviceBaseAddress, "http://127.0.0.1:8080");
    EXPECT_EQ(config.appToken, "user-token");
    EXPECT_EQ(config.devToolsPort, 9555);
    EXPECT_EQ(config.regionCacheHours, 6);
    EXPECT_EQ(config.logLevel, "info");
    // Left empty: the built-in values.
    EXPECT_EQ(config.profilePageAddress, korvex::platform::kDefaultProfilePageAddress);
    EXPECT_EQ(config.regionSelector, korvex::platform::kDefaultRegionSelector);
}

TEST_F(SettingsDialogTest, TheTokenIsMaskedUntilRevealed)
{
    {
        IniFile ini(korvex::platform::SettingsFilePath());
        ini.Load();
        ini.SetValue("配置", "AppToken", "secret-token");
        ASSERT_TRUE(ini.Save());
    }
    Open();
    QLineEdit* token = Line("AppToken");
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    // text() returns the real token in either echo mode; only displayText() tells what can be read
    // on the screen.
    EXPECT_NE(token->displayText(), "secret-token");
    auto* reveal = dialog->findChild<QToolButton*>(QStringLiteral("设置_AppToken_显示"));
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(token->displayText(), "secret-token");
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsDialogTest, ASettingAVariableOverridesIsReadOnlyWithTheVariablesNameAndAnEmptyOneOverridesNothing)
{
    {
        IniFile ini(korvex::platform::SettingsFilePath());
        ini.Load();
        ini.SetValue("配置", "DevToolsPort", "9444");
        ini.SetValue("配置", "AppToken", "file-token");
        ini.SetValue("配置", "LogLevel", "error");
        ASSERT_TRUE(ini.Save());
    }
    environment.Set("KORVEX_DEVTOOLS_PORT", "9666");
    // Set but empty, unlike the other two: the box must show the file's token and stay editable.
    environment.Set("KORVEX_APP_TOKEN", "");
    environment.Set("KORVEX_LOG_LEVEL", "debug");
    Open();
    EXPECT_EQ(Line("DevToolsPort")->text(), "9666");
    EXPECT_TRUE(Line("DevToolsPort")->isReadOnly());
    EXPECT_TRUE(Reason("DevToolsPort").contains("KORVEX_DEVTOOLS_PORT"));
    // A combo box has no read-only mode as a line edit has, so an overridden one is disabled.
    EXPECT_FALSE(dialog->Box("LogLevel")->isEnabled());
    EXPECT_TRUE(Reason("LogLevel").contains("KORVEX_LOG_LEVEL"));
    EXPECT_EQ(Line("AppToken")->text(), "file-token");
    EXPECT_FALSE(Line("AppToken")->isReadOnly());
    EXPECT_TRUE(Reason("AppToken").isEmpty());

    // Saving leaves the file's values of the overridden settings as they were.
    Type("RegionCacheHours", "12");
    QTest::mouseClick(SaveButton(), Qt::LeftButton);
    // The box showed 9666 from the variable; writing that back would have replaced the file's
    // 9444.
    EXPECT_EQ(Stored("配置", "DevToolsPort"), "9444");
    EXPECT_EQ(Stored("配置", "LogLevel"), "error");
    EXPECT_EQ(Stored("配置", "RegionCacheHours"), "12");
    EXPECT_EQ(korvex::platform::LoadAppConfig().appToken, "file-token");
}

TEST_F(SettingsDialogTest, AValueOfTheFileThatCannotBeUsedIsShownWithItsReasonAndBlocksSaving)
{
    {
        IniFile ini(korvex::platform::SettingsFilePath());
        ini.Load();
        ini.SetValue("配置", "LogLevel", "verbose");
        ini.SetValue("配置", "DevToolsPort", "70000");
        ASSERT_TRUE(ini.Save());
    }
    Open();
    // The unknown level must appear as it stands in the file; showing a valid level instead would
    // hide why saving is blocked.
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog->Box("LogLevel"))->currentText(), "verbose");
    EXPECT_TRUE(Reason("LogLevel").contains("debug"));
    EXPECT_TRUE(Reason("DevToolsPort").contains(Utf8("1 到 65535")));
    // Nothing has been typed, so the check must already have run on the values as loaded.
    EXPECT_FALSE(SaveButton()->isEnabled());
}

TEST_F(SettingsDialogTest, TheWindowsButtonOpensTheDialogAndItsBoxesAreNoEditTextsOfTheWindow)
{
    // mouseClick() returns only after the click is handled, so a dialog run in its own event loop
    // would hold the test here.
    QTest::mouseClick(Find<QPushButton>("按钮_设置"), Qt::LeftButton);
    // This dialog was made by the window, not by Open(), so the fixture's pointer is null and
    // Line() or SaveButton() cannot be used.
    auto* opened = window->findChild<SettingsDialog*>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    qobject_cast<QLineEdit*>(opened->Box("AppToken"))->setText("typed-token");
    window->close();
    // Closing the window without saving must leave the typed token neither among the window's edit
    // texts nor in the settings.
    EXPECT_EQ(Stored("编辑框", "设置_AppToken"), "");
    EXPECT_EQ(Stored("配置", "AppToken"), "");
}

TEST(SelectorCheckTest, SelectorsTheBrowserTakesPassAndOthersSayWhere)
{
    for (const korvex::test::SelectorCase& c : korvex::test::kSelectorCases) {
        const std::string problem = korvex::app::SelectorProblem(c.selector);
        // The comparison is with checkTakes, which differs from browserTakes for selectors left
        // open at the end, such as a[x="y].
        EXPECT_EQ(problem.empty(), c.checkTakes) << '"' << c.selector << "\": " << problem;
    }
    // Bytes are counted from 1: in "a:hovr" the unknown name starts at byte 3, after "a" and the
    // colon.
    EXPECT_NE(korvex::app::SelectorProblem("a:hovr").find("第 3 个字节"), std::string::npos);
    // 5000 letters form a well-formed type selector, so length is the only ground for refusing it.
    EXPECT_NE(korvex::app::SelectorProblem(std::string(5000, 'a')).find("太长"), std::string::npos);
}

}  // namespace
