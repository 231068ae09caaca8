#pragma once

#include "app/SettingFields.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvex::app {

// "设置": the section "配置" of the settings file, one row per setting with the reason beside each
// value that cannot be saved, checked as it is typed. A setting an environment variable overrides
// is shown read-only with the variable's name. Saving writes the section, keeps the rest of the
// file, and applies the log settings at once; the others are read when next used.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);

    // The box of a setting, by its key ("设置_" + key is its object name).
    QWidget* Box(const char* key) const;

signals:
    // Saved and closed; `waitingForBrowser` names the changed settings that take effect only when
    // the browser is next started.
    void Saved(const QStringList& waitingForBrowser);

private:
    struct Row {
        const SettingField* field = nullptr;
        QLineEdit* line = nullptr;
        QComboBox* choice = nullptr;
        QToolButton* reveal = nullptr;
        QLabel* reason = nullptr;
        bool overridden = false;
        QString stored;  // the file's value when the dialog opened
    };

    void AddRow(const SettingField& field, const QString& stored);
    QString ValueOf(const Row& row) const;
    void Check(Row& row);
    void UpdateSaveButton();
    void Save();

    std::vector<Row> rows_;
    QPushButton* save_ = nullptr;
    QLabel* saveProblem_ = nullptr;
};

}  // namespace korvex::app
