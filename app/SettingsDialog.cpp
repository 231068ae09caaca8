/*
 * Shows the settings as rows of a grid and writes the edited values back to the settings file. The
 * constructor reads the file, has AddRow make the widgets of each setting, lays them out and then
 * checks every row. After that each edit runs Check, which renews the reason beside the row and
 * lets the save button follow the state of all rows. ValueOf is the one place that reads a value
 * out of a row, so checking and saving see the same text.
 */
#include "app/SettingsDialog.h"

#include "platform/core/AppConfig.h"
#include "platform/core/IniFile.h"
#include "platform/core/LogStartup.h"
#include "platform/core/SettingsFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvex::app {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// AddRow names the widgets with this and Box looks them up with it, so both have to go through the
// same function.
QString BoxName(const char* key)
{
    return QStringLiteral("设置_") + QString::fromUtf8(key);
}

// The reason beside a value: red for a fault, grey for a note.
void SetReason(QLabel* label, const QString& text, bool fault)
{
    label->setText(text);
    label->setStyleSheet(fault ? QStringLiteral("color: #c62828;") : QStringLiteral("color: #666666;"));
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("设置"));
    setWindowTitle(QStringLiteral("设置"));
    setMinimumWidth(820);

    platform::IniFile ini(platform::SettingsFilePath());
    ini.Load();

    auto* layout = new QVBoxLayout(this);
    auto* where = new QLabel(QStringLiteral("设置文件：") + QString::fromStdString(platform::SettingsFilePath().string()), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setWordWrap(true);
    layout->addWidget(where);
    auto* grid = new QGridLayout();
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    layout->addLayout(grid);
    // AddRow only creates the widgets and appends to rows_; the loop after it places them, with
    // the row's index as the grid line.
    for (const SettingField& field : SettingFields())
        AddRow(field, Text(ini.Value(platform::kConfigSection, field.key)));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const int line = static_cast<int>(i);
        grid->addWidget(new QLabel(QString::fromUtf8(row.field->label) + QStringLiteral("："), this), line, 0);
        auto* box = new QHBoxLayout();
        // A row has either a line edit or a combo box, never both; the other pointer stays null.
        box->addWidget(row.line ? static_cast<QWidget*>(row.line) : row.choice, 1);
        if (row.reveal)
            box->addWidget(row.reveal);
        grid->addLayout(box, line, 1);
        grid->addWidget(row.reason, line, 2);
    }

    saveProblem_ = new QLabel(this);
    saveProblem_->setObjectName(QStringLiteral("设置_保存结果"));
    saveProblem_->setWordWrap(true);
    layout->addWidget(saveProblem_);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("设置_保存"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("设置_取消"));
    layout->addWidget(buttons);
    // The button box does not close the dialog by itself, so a failed save can leave it open; only
    // Save calls accept().
    connect(save_, &QPushButton::clicked, this, &SettingsDialog::Save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Run once all widgets exist, so a bad value already in the file shows its reason and blocks
    // saving from the start.
    for (Row& row : rows_)
        Check(row);
}

// Keeps a pointer to `field`, which must therefore outlive the dialog.
void SettingsDialog::AddRow(const SettingField& field, const QString& stored)
{
    Row row;
    row.field = &field;
    row.stored = stored;
    const std::optional<std::string> environment = platform::EnvironmentOverride(field.environment);
    row.overridden = environment.has_value();
    // The environment's value is what the box shows, while row.stored keeps the file's value.
    const QString shown = row.overridden ? Text(*environment) : stored;
    const QString builtIn = QStringLiteral("留空则为：") + QString::fromUtf8(field.builtIn);
    if (field.kind == SettingKind::Choice) {
        row.choice = new QComboBox(this);
        // The item data carries the value and the text is only for display. This first entry has
        // empty data, so choosing it saves an empty value, which means the built-in one.
        row.choice->addItem(builtIn, QString());
        for (const std::string& choice : ChoicesOf(field))
            row.choice->addItem(Text(choice), Text(choice));
        // A value the file holds that is none of the choices stays visible, with its reason.
        if (!shown.isEmpty() && row.choice->findData(shown) < 0)
            row.choice->addItem(shown, shown);
        // findData cannot fail here, since a value that was not among the choices has just been
        // added.
        row.choice->setCurrentIndex(shown.isEmpty() ? 0 : row.choice->findData(shown));
        row.choice->setObjectName(BoxName(field.key));
        row.choice->setEnabled(!row.overridden);
    } else {
        row.line = new QLineEdit(shown, this);
        row.line->setObjectName(BoxName(field.key));
        row.line->setPlaceholderText(builtIn);
        row.line->setReadOnly(row.overridden);
        if (field.kind == SettingKind::Secret) {
            row.line->setEchoMode(QLineEdit::Password);
            row.reveal = new QToolButton(this);
            row.reveal->setObjectName(BoxName(field.key) + QStringLiteral("_显示"));
            row.reveal->setText(QStringLiteral("显示"));
            row.reveal->setCheckable(true);
            // A token from the environment is not the dialog's to show.
            row.reveal->setEnabled(!row.overridden);
            // The lambda copies the two widget pointers because `row` is a local that is gone when
            // the button is pressed.
            QLineEdit* line = row.line;
            QToolButton* reveal = row.reveal;
            connect(reveal, &QToolButton::toggled, this, [line, reveal](bool shownPlain) {
                line->setEchoMode(shownPlain ? QLineEdit::Normal : QLineEdit::Password);
                reveal->setText(shownPlain ? QStringLiteral("隐藏") : QStringLiteral("显示"));
            });
        }
    }
    row.reason = new QLabel(this);
    row.reason->setObjectName(BoxName(field.key) + QStringLiteral("_原因"));
    row.reason->setWordWrap(true);
    // The slots capture the index, not a reference, because rows_ may move its elements as it
    // grows. This holds as long as rows are never removed or reordered. The connections come after
    // the initial value is set, so no check runs before the row is in rows_.
    const std::size_t index = rows_.size();
    if (row.line)
        connect(row.line, &QLineEdit::textChanged, this, [this, index] { Check(rows_[index]); });
    else
        connect(row.choice, &QComboBox::currentIndexChanged, this, [this, index] { Check(rows_[index]); });
    rows_.push_back(row);
}

QWidget* SettingsDialog::Box(const char* key) const
{
    return findChild<QWidget*>(BoxName(key));
}

QString SettingsDialog::ValueOf(const Row& row) const
{
    if (row.choice)
        return row.choice->currentData().toString();
    // Blanks around a value are dropped, so " 9333 " counts as "9333". A token is taken as typed,
    // and a blank in it is reported instead of silently removed.
    return row.field->kind == SettingKind::Secret ? row.line->text() : row.line->text().trimmed();
}

// An overridden row shows where its value comes from and is not checked, since it cannot be edited
// here.
void SettingsDialog::Check(Row& row)
{
    if (row.overridden) {
        SetReason(row.reason,
                  QStringLiteral("由环境变量 ") + QString::fromUtf8(row.field->environment) +
                      QStringLiteral(" 设置，此处只读"),
                  false);
    } else if (const std::string problem = SettingProblem(*row.field, ValueOf(row).toStdString()); !problem.empty()) {
        SetReason(row.reason, Text(problem), true);
    } else {
        SetReason(row.reason, QString(), false);
    }
    UpdateSaveButton();
}

// Goes through all rows, because mending one value must not enable saving while another is still
// wrong. Overridden rows never block it.
void SettingsDialog::UpdateSaveButton()
{
    // The button is null until the constructor has made it.
    if (!save_)
        return;
    bool valid = true;
    for (const Row& row : rows_)
        valid = valid && (row.overridden || SettingProblem(*row.field, ValueOf(row).toStdString()).empty());
    save_->setEnabled(valid);
}

void SettingsDialog::Save()
{
    // The file is read afresh, so changes made to its other entries while the dialog was open are
    // not overwritten with old values.
    platform::IniFile ini(platform::SettingsFilePath());
    ini.Load();
    QStringList waitingForBrowser;
    for (const Row& row : rows_) {
        // Skipping these keeps the environment's value, a token included, out of the file and
        // leaves the file's own value as it was.
        if (row.overridden)
            continue;
        const QString value = ValueOf(row);
        // Leaves before ini.Save(), so the settings are written together or not at all.
        if (!SettingProblem(*row.field, value.toStdString()).empty())
            return;
        ini.SetValue(platform::kConfigSection, row.field->key, value.toStdString());
        // Compared with the value at opening: changing the port from 9333 to 9444 lists its label,
        // while saving it unchanged does not.
        if (value != row.stored && row.field->effect == SettingEffect::BrowserStart)
            waitingForBrowser << QString::fromUtf8(row.field->label);
    }
    if (!ini.Save()) {
        SetReason(saveProblem_,
                  QStringLiteral("无法写入设置文件 ") + QString::fromStdString(platform::SettingsFilePath().string()) +
                      QStringLiteral("（原因见运行日志）"),
                  true);
        // The dialog stays open with the typed values, so saving can be tried again.
        return;
    }
    // The log level and the protocol trace are the log's; the rest is read where it is used.
    platform::InitLoggingFromConfig();
    // Emitted after the file is written and the logging set up, but before the dialog closes.
    emit Saved(waitingForBrowser);
    accept();
}

}  // namespace korvex::app
