// The save dialog itself, on the offscreen platform: the test plays the user
// from inside the dialog's own loop.

#include "platform/dialogs/SaveDialog.h"
#include "platform/dialogs/FileDialog.h"

#include "FileFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The dialog opens in the folder where the last one closed, or else in the
// working folder; the tests share one folder so that both are the same.
class SaveDialogTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::KeepNoDialogState();  // as the program: nothing written in the home folder
        folder_ = new QTemporaryDir;
    }
    static void TearDownTestSuite() { delete folder_; }
    void SetUp() override {
        saved_ = QDir::currentPath();
        QDir::setCurrent(folder_->path());
    }
    void TearDown() override { QDir::setCurrent(saved_); }

    // Runs the step once the dialog is up: the loop may turn before it shows.
    static void WhenOpen(const std::function<void(QFileDialog*)>& step, int turnsLeft = 1000) {
        QTimer::singleShot(0, [step, turnsLeft] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog) return step(dialog);
            ASSERT_GT(turnsLeft, 0) << "the dialog never opened";
            WhenOpen(step, turnsLeft - 1);
        });
    }

    // Types the name and presses Return. A question that opens over the
    // dialog (about replacing a file) is noted and refused, and the dialog then
    // cancelled; the watch goes with the test, never reaching another's dialog.
    void TypeAndSave(const QString& name) {
        QObject::connect(&questionWatch_, &QTimer::timeout, [this] {
            auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!top) return;  // not open yet, or all closed
            if (!qobject_cast<QFileDialog*>(top)) {
                questionAsked_ = true;
                top->reject();
            } else if (questionAsked_) {
                top->reject();  // it stays open after the question: leave it too
                questionWatch_.stop();
            }
        });
        WhenOpen([this, name](QFileDialog* dialog) {
            filters_ = dialog->nameFilters();
            selectedFilter_ = dialog->findChild<QComboBox*>("fileTypeCombo")->currentText();
            QLineEdit* fileName = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(fileName, nullptr);
            fileName->setText(name);  // typed keys would open the completer over an existing name
            questionWatch_.start(0);
            QTest::keyClick(fileName, Qt::Key_Return);
        });
    }

    static QTemporaryDir* folder_;
    QString saved_;
    QStringList filters_;
    QString selectedFilter_;
    QTimer questionWatch_;
    bool questionAsked_ = false;
};

QTemporaryDir* SaveDialogTest::folder_ = nullptr;

TEST_F(SaveDialogTest, GivesTheTypedNameInTheWorkingFolder) {
    platform::SaveDialog dialog(".txt|.txt|.eti|.eti");
    TypeAndSave("prova");
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName(), QDir(folder_->path()).canonicalPath() + "/prova");
    // Shown as ".txt" and ".eti", listing the files that end so.
    EXPECT_EQ(filters_, QStringList({".txt (*.txt)", ".eti (*.eti)"}));
    EXPECT_EQ(selectedFilter_, ".txt");
}

TEST_F(SaveDialogTest, NamingAnExistingFileAsksNothing) {
    WriteBytes(folder_->filePath("nota"), "c'era");
    platform::SaveDialog dialog(".txt|.txt|.eti|.eti");
    TypeAndSave("nota");
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_FALSE(questionAsked_);
}

TEST_F(SaveDialogTest, CancelGivesFalseAndKeepsTheLastName) {
    platform::SaveDialog dialog(".txt|.txt|.eti|.eti");
    dialog.SetFileName("/tmp/prima");
    WhenOpen([](QFileDialog* open) { open->reject(); });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName(), "/tmp/prima");
}

}  // namespace
