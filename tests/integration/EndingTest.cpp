/*
 * Checks what ends the program and what leaves it running, along with error reports and the desk
 * screen's menu. Run() blocks, so steps meant for the running loop are queued with zero timers
 * beforehand. A step that failed to end the loop would leave Run() waiting.
 */
#include "AppFixture.h"

#include "platform/core/Error.h"

#include <QTimer>

using Ending = AppFixture;

// Run() returns once the loop ends and the forms are torn down.
TEST_F(Ending, EsciEndsTheProgramEvenWithTheDesignerHidden) {
    Form1->BitBtn1->click();
    Form1->hide();
    QTimer::singleShot(0, [] { Form2->Esci2->trigger(); });
    EXPECT_EQ(app_->Run(), 0);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Form2, nullptr);
}

TEST_F(Ending, ClosingTheDesignerEndsItWhileTheDeskScreenShows) {
    Form1->BitBtn1->click();
    QTimer::singleShot(0, [] { Form1->close(); });
    app_->Run();
    EXPECT_EQ(Form1, nullptr);
}

TEST_F(Ending, ClosingOrHidingTheDeskScreenKeepsTheProgramRunning) {
    Form1->BitBtn1->click();
    // Stays false if closing the desk screen ends the loop early, because the innermost step then
    // never runs.
    bool stillRunning = false;
    // Each step runs inside the loop, after the one before has been handled.
    QTimer::singleShot(0, [&] {
        Form2->close();
        Form1->BitBtn1->click();
        Form2->Chiudi1->trigger();
        QTimer::singleShot(0, [&] {
            Form1->BitBtn1->click();
            Form2->Esci1->trigger();
            QTimer::singleShot(0, [&] {
                stillRunning = Form1 && Form1->isVisible() && !Form2->isVisible();
                // Ends the loop, so that Run() can return.
                if (Form1) Form1->close();
            });
        });
    });
    app_->Run();
    EXPECT_TRUE(stillRunning);
}

TEST_F(Ending, DesignerInTheMenuDoesNotShowAHiddenDesigner) {
    Form1->BitBtn1->click();
    Form1->hide();
    Form2->Esci1->trigger();
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_FALSE(Form1->isVisible());
}

TEST_F(Ending, AnEscapingErrorReachesTheReportAndTheProgramGoesOn) {
    // Drops the start-up messages, so that the indexes below count only the two reports.
    messages_.clear();
    app_->Guard([] { throw platform::Error("Disco pieno"); });
    app_->Guard([] { throw platform::Error("File non trovato."); });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0].kind, platform::MessageKind::ErrorReport);
    // A full stop is added where the text lacks one; the second message already has its own and is
    // not given another.
    EXPECT_EQ(messages_[0].text, "Disco pieno.");
    EXPECT_EQ(messages_[1].text, "File non trovato.");
    EXPECT_TRUE(Form1->isVisible());
}

TEST_F(Ending, TheDeskScreenMenuCarriesTheImageListPictures) {
    const QList<QAction*> items = Form2->PopupMenu1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Chiudi");
    EXPECT_EQ(items[1]->text(), "Designer");
    EXPECT_EQ(items[2]->text(), "Esci");
    for (QAction* item : items) EXPECT_FALSE(item->icon().isNull());
}
