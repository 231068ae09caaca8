#include "app/WindowTexts.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

// A caption as it reads on the screen: without the marks of its keyboard shortcut ("是(&Y)" reads "是").
QString Shown(QString caption)
{
    return caption.remove(QRegularExpression(QStringLiteral("\\(&\\w\\)"))).remove(QLatin1Char('&'));
}

// Works the modal windows the program brings up, one step per window, in the order given, in
// place of a person. A step gets the window on top and says whether it was the one it waits for.
// Its actions go through the event queue, so that a window they open runs its own loop outside
// the step.
class ModalSteps {
public:
    using Step = std::function<bool(QWidget* modal)>;

    explicit ModalSteps(std::deque<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !steps_.empty() && steps_.front()(modal))
                steps_.pop_front();
        });
        timer_.start(10);
    }

    bool Done() const { return steps_.empty(); }

private:
    std::deque<Step> steps_;
    QTimer timer_;
};

void ClickLater(QAbstractButton* button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

}  // namespace

// Qt's own texts in the program's dialogs are Chinese under an English system locale too.
class QtTranslationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(korvex::platform::InstallQtTranslations(*QCoreApplication::instance()));
    }

    QWidget window;
};

TEST_F(QtTranslationsTest, TheConfirmationReadsOkAndCancelInChinese)
{
    QStringList captions;
    ModalSteps steps({[&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        captions << Shown(box->button(QMessageBox::Ok)->text()) << Shown(box->button(QMessageBox::Cancel)->text());
        ClickLater(box->button(QMessageBox::Cancel));
        return true;
    }});
    const auto answer =
        korvex::platform::Dialogs().ShowMessage(&window, QString::fromUtf8(korvex::app::kConfirmDeleteMessage),
                                                korvex::platform::MessageIcon::None,
                                                korvex::platform::MessageButtons::OkCancel);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(answer, korvex::platform::MessageAnswer::Cancel);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
}

// The export's save dialog over a workbook that exists: the dialog and its question whether to
// replace the file.
TEST_F(QtTranslationsTest, TheSaveDialogAndItsOverwriteQuestionAreChinese)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("all.xlsx"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString saveCaption;
    QString question;
    QStringList answers;
    ModalSteps steps({
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            saveCaption = Shown(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->text());
            dialog->selectFile(existing);
            // QFileDialog's own accept, which asks before replacing a file.
            QMetaObject::invokeMethod(static_cast<QDialog*>(dialog), &QDialog::accept, Qt::QueuedConnection);
            return true;
        },
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return false;
            question = box->text();
            answers << Shown(box->button(QMessageBox::Yes)->text()) << Shown(box->button(QMessageBox::No)->text());
            ClickLater(box->button(QMessageBox::No));
            return true;
        },
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return false;
            QMetaObject::invokeMethod(static_cast<QDialog*>(dialog), &QDialog::reject, Qt::QueuedConnection);
            return true;
        },
    });
    const QString chosen =
        korvex::platform::Dialogs().AskSaveFile(&window, QString::fromUtf8(korvex::app::kExportFileFilter));
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(chosen, QString());
    EXPECT_EQ(saveCaption, QStringLiteral("保存"));
    EXPECT_TRUE(question.contains(QStringLiteral("all.xlsx"))) << question.toStdString();
    EXPECT_FALSE(question.contains(QStringLiteral("already exists"))) << question.toStdString();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
}
