// A later start's command line handed over to the running program: a picture
// goes into "Immagine Sfondo", a folder becomes both galleries' folder, no
// argument shows the designer without the notice. And the desk screen, while
// watched (full screen), hides an idle pointer.

#include "AppFixture.h"
#include "Eventually.h"
#include "FileFixtures.h"
#include "platform/desktop/AwakeWhileShown.h"
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

namespace {

class HandOver : public AppFixture {
protected:
    void Hand(const QStringList& arguments, const QString& workingFolder) {
        // The line is passed straight to the function that receives it, without a socket;
        // processing events afterwards lets any queued work finish before the checks.
        TakeHandedOverLine({workingFolder, arguments});
        QCoreApplication::processEvents();
    }
};

TEST_F(HandOver, APictureGoesIntoThePathAndNothingElseChanges) {
    const QString picture = MakePicture("mare.png", {40, 30}, Qt::blue);
    const QString galleries = Form1->FileListBox2->Directory();
    // Drops what start-up left in messages_, so the empty list below speaks for the hand-over
    // alone.
    messages_.clear();
    Hand({"mare.png"}, folder_.path());  // relative to the later start's folder
    EXPECT_EQ(Form1->Edit1->text(), picture);
    EXPECT_EQ(Form1->FileListBox2->Directory(), galleries);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HandOver, AFolderBecomesBothGalleriesFolder) {
    QDir(folder_.path()).mkdir("bacheca");
    const QString bacheca = folder_.filePath("bacheca");
    MakePicture("bacheca/avviso.png", {40, 30}, Qt::red);
    WriteBytes(bacheca + "/avviso.txt", "Chiuso per ferie");
    const QString picture = Form1->Edit1->text();
    // Selects the first entry of the old folder, if it has one; after the change of folder the
    // index must be -1, so that no selection carries over.
    Form1->FileListBox2->SetItemIndex(0);
    // The folder is given by its full path, so the working folder "/" has no bearing on it.
    Hand({bacheca}, "/");
    EXPECT_EQ(Form1->FileListBox1->Directory(), bacheca);
    EXPECT_EQ(Form1->FileListBox2->Directory(), bacheca);
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList{"avviso.txt"});
    EXPECT_EQ(Form1->FileListBox2->Items(), QStringList{"avviso.png"});
    EXPECT_EQ(Form1->FileListBox2->ItemIndex(), -1);
    // Changing the galleries' folder leaves the chosen picture alone; only choosing an entry
    // replaces it.
    EXPECT_EQ(Form1->Edit1->text(), picture);
    // A click on the new folder's entry composes it.
    Form1->FileListBox2->SetItemIndex(0);
    Form1->FileListBox2Click();
    EXPECT_EQ(Form1->Edit1->text(), bacheca + "/avviso.png");
    EXPECT_TRUE(Form2->isVisible());
}

TEST_F(HandOver, CompositionOptionsApplyAndComposeWithThePictureGivenWithThem) {
    const QString picture = MakePicture("avviso.png", {40, 30}, Qt::red);
    ASSERT_FALSE(Form2->isVisible());
    // The doubled backslash puts a backslash and an "n" into the argument, as typed in a shell,
    // and the program turns the pair into a CR LF. These options compose by themselves, without
    // --show.
    Hand({"avviso.png", "--text", "Chiuso\\noggi", "--centre", "--fit"}, folder_.path());
    EXPECT_EQ(Form1->Edit1->text(), picture);
    EXPECT_EQ(Form1->Memo1->text(), QString("Chiuso\r\noggi"));
    EXPECT_TRUE(Form1->CheckBox3->isChecked());
    EXPECT_TRUE(Form1->CheckBox1->isChecked());
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->Label1->caption(), QString("Chiuso\r\noggi"));
    EXPECT_TRUE(Form2->Image1->isVisible());
}

TEST_F(HandOver, ShowAloneComposesAgainAsTheChoicesStand) {
    Form1->Memo1->setText("Avviso");
    // --show carries no choices of its own, so the text typed into the memo just before is what
    // gets composed.
    Hand({"--show"}, folder_.path());
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->Label1->caption(), QString("Avviso"));
}

TEST_F(HandOver, NoArgumentShowsTheHiddenDesignerWithoutTheNotice) {
    Form1->Nascondi1Click();
    // Makes sure the designer is hidden, whatever state the menu handler left it in; the assertion
    // below relies on it.
    Form1->hide();
    ASSERT_FALSE(Form1->isVisible());
    messages_.clear();
    Hand({}, folder_.path());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HandOver, WhatTheStartAnsweredItselfOrCannotUseChangesNothingButIsSaid) {
    const QString picture = Form1->Edit1->text();
    messages_.clear();
    // --help is dealt with by the later start itself, so the running program must stay silent
    // about it.
    Hand({"--help"}, folder_.path());
    EXPECT_TRUE(messages_.empty());
    // A picture that does not exist is reported by name as a single error, and the path in use is
    // kept.
    Hand({"nessuno.png"}, folder_.path());
    ASSERT_EQ(messages_.size(), size_t(1));
    EXPECT_EQ(messages_[0].kind, platform::MessageKind::ErrorReport);
    EXPECT_TRUE(messages_[0].text.contains("nessuno.png")) << messages_[0].text.toStdString();
    EXPECT_EQ(Form1->Edit1->text(), picture);
}

TEST_F(HandOver, ThroughTheSocketFromALaterStart) {
    const QString picture = MakePicture("lago.png", {40, 30}, Qt::green);
    platform::SingleInstance running(folder_.filePath("s"));
    // Connected before StartDelivering(), so that no command line can be delivered while nobody is
    // listening.
    QObject::connect(&running, &platform::SingleInstance::commandLineHandedOver,
                     TakeHandedOverLine);
    ASSERT_EQ(running.Claim({}), platform::SingleInstance::Role::First);
    running.StartDelivering();
    // Alone is neither of the expected roles, so HandedOver can only have come from the thread.
    auto role = platform::SingleInstance::Role::Alone;
    // The later start needs a thread of its own, because the running instance lives in this one.
    // The loop below keeps handling events while it waits; a plain wait would stop the running
    // instance from taking the line. The captured locals stay valid because the thread has ended
    // before they go out of scope.
    QThread* later = QThread::create(
        [&] { role = platform::SingleInstance(folder_.filePath("s")).Claim({picture}); });
    later->start();
    while (!later->wait(10)) QCoreApplication::processEvents();
    delete later;
    EXPECT_EQ(role, platform::SingleInstance::Role::HandedOver);
    // The sender can be done before the line has been delivered here, so the path is polled and
    // not read just once.
    EXPECT_EQ(Eventually([&] { return Form1->Edit1->text(); }, picture), picture);
}

using IdlePointer = AppFixture;

TEST_F(IdlePointer, HidesOverTheFullScreenDeskScreenAndShowsWhenItMoves) {
    Form1->BitBtn1->click();
    // F11 switches between maximised and full screen. Full screen is what makes the window watched
    // in this test, and the pointer starts out visible.
    QTest::keyClick(Form2, Qt::Key_F11);
    ASSERT_TRUE(Form2->isFullScreen());
    auto* awake = Form2->findChild<platform::AwakeWhileShown*>();
    ASSERT_TRUE(awake);
    EXPECT_TRUE(awake->Watched());
    EXPECT_FALSE(awake->PointerHidden());
    // The extra two seconds allow for a slow machine; the wait ends as soon as the pointer is
    // hidden.
    EXPECT_TRUE(QTest::qWaitFor([&] { return awake->PointerHidden(); },
                                platform::kIdlePointerHideMs + 2000));
    EXPECT_EQ(Form2->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(Form2->windowHandle(), QPoint(300, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !awake->PointerHidden(); }));
    EXPECT_EQ(Form2->cursor().shape(), Qt::ArrowCursor);
    // Maximised again it is no longer watched, and the pointer stays.
    QTest::keyClick(Form2, Qt::Key_F11);
    EXPECT_FALSE(awake->Watched());
    // Waiting half a second beyond the idle time gives a wrongly running timer the chance to fire
    // before the pointer is checked.
    QTest::qWait(platform::kIdlePointerHideMs + 500);
    EXPECT_FALSE(awake->PointerHidden());
    EXPECT_EQ(Form2->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(IdlePointer, AlwaysWatchedWhileShownWhenAskedAndNeverHidden) {
    // With true, being shown is enough: the window counts as watched when merely maximised, where
    // the test above needed full screen.
    platform::KeepAwakeWhileShown(Form2, true);
    auto* awake = Form2->findChild<platform::AwakeWhileShown*>();
    EXPECT_FALSE(awake->Watched());
    Form1->BitBtn1->click();
    EXPECT_TRUE(Form2->isMaximized());
    EXPECT_TRUE(awake->Watched());
    Form2->Chiudi1Click();
    EXPECT_FALSE(awake->Watched());
    // Form2 already had such an object from start-up, as the test above finds one without asking.
    // Asking again must not leave two of them side by side.
    EXPECT_EQ(Form2->findChildren<platform::AwakeWhileShown*>().size(), 1);
}

}  // namespace
