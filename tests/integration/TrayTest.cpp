// The notification icon and the designer's menu, on the program as it starts.

#include "AppFixture.h"
#include "OpenedUrls.h"
#include "platform/winapi/NotifyIcon.h"
#include "platform/winapi/WindowMessage.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QSystemTrayIcon>
#include <QTimer>
#include <optional>

using namespace platform;

namespace {

// Counts the requests to end the event loop.
class QuitWatch : public QObject {
public:
    // An event filter on the application object sees events bound for other objects of the main
    // thread too. Qt drops the filter when this object is destroyed, so it must live for as long
    // as the loop being watched.
    QuitWatch() { qApp->installEventFilter(this); }
    int quits = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Quit) ++quits;
        // Returning false lets the quit request go on, so counting it does not keep the program
        // running.
        return false;
    }
};

// The messages a window is posted, as the designer then handles them.
class PostedTo : public QObject {
public:
    // Qt removes the filter with this object, so one made inside a loop body records just that
    // turn's messages.
    explicit PostedTo(QWidget* window) { window->installEventFilter(this); }
    std::vector<UINT> messages;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (TMessage* message = WindowMessageOf(event)) messages.push_back(message->Msg);
        return false;
    }
};

// What the notification icon delivers for a press over it.
void PressOverIcon(LPARAM mouseMessage) {
    // The callback message carries the icon's id in wParam and the mouse message in lParam, as the
    // Windows shell sends it.
    PostMessageA(Form1, Form1->DatiTray.uCallbackMessage, Form1->DatiTray.uID, mouseMessage);
    // Delivers what is queued for the designer without an event loop, so the handler has run when
    // this returns.
    QCoreApplication::sendPostedEvents(Form1);
}

enum class Start { Visible, Hidden, Minimised };

// Visible needs no step: the caller shows the designer normally first.
void PutDesigner(Start start) {
    if (start == Start::Hidden) Form1->hide();
    if (start == Start::Minimised) Form1->showMinimized();
}

}  // namespace

class Tray : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Drops whatever was recorded while the program started, so that a test can count exactly
        // the messages it causes.
        messages_.clear();
    }
    void TearDown() override {
        // Form1 is null after a test that ran the program to its end, so the menu is closed only
        // while there is a form to own it.
        if (Form1) Form1->PopupMenu1->close();
        AppFixture::TearDown();
    }
};

TEST_F(Tray, TheRecordIsFilledOnceAtCreation) {
    const NOTIFYICONDATA& data = Form1->DatiTray;
    // The size of the oldest ANSI record on 32-bit Windows: six 4-byte fields and a 64-byte tip,
    // 24 + 64 = 88.
    EXPECT_EQ(data.cbSize, 88u);
    EXPECT_EQ(data.hWnd, Form1);
    EXPECT_EQ(data.uID, 0u);
    // NIF_MESSAGE, NIF_ICON and NIF_TIP together: 1 + 2 + 4.
    EXPECT_EQ(data.uFlags, 7u);
    // WM_USER + 1, that is 1024 + 1.
    EXPECT_EQ(data.uCallbackMessage, 1025u);
    EXPECT_FALSE(data.hIcon.isNull());
    EXPECT_STREQ(data.szTip, "Vellamora- Tinvarel");

    QSystemTrayIcon* icon = NotifyIconOf(Form1, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "Vellamora- Tinvarel");
    // Equal cache keys mean that both are the same icon, which is stricter than looking alike.
    EXPECT_EQ(icon->icon().cacheKey(), data.hIcon.cacheKey());
    // With a Qt context menu set, the tray icon could open it by itself; here the right press has
    // to go through the posted message.
    EXPECT_EQ(icon->contextMenu(), nullptr);
    EXPECT_EQ(NotifyIconCount(), 1);
}

// The icon does not hold the credits notice: the notice's own loop adds it,
// on its first turn, while the notice is up.
TEST_F(Tray, TheIconComesOnceTheCreditsAreUpAndTheTipHoldsAtMost63Characters) {
    // Ends the program that SetUp started, so that the hook is in place before the second start
    // below.
    app_.reset();
    // Stays empty if no notice comes up, and then the comparison with 0 fails instead of passing
    // by chance. The -1 below serves the same end.
    std::optional<int> iconsAtCredits;
    int iconsInTheNoticesLoop = -1;
    // cppcheck-suppress danglingLifetime ; nothing calls the hook after the test body, and
    // TestHooks.cpp resets it after each test
    messageSeam = [&](MessageKind, const QString&) {
        iconsAtCredits = NotifyIconCount();
        QCoreApplication::processEvents();  // as the notice's modal loop does
        iconsInTheNoticesLoop = NotifyIconCount();
    };
    // 21 characters and 80 more make 101. The tip keeps 63 of them, the first 21 and 42 of the
    // x's, which with the final zero fill the 64 bytes of szTip.
    const QString title = "Vellamora- Tinvarel, " + QString(80, 'x');
    app_ = std::make_unique<TApplication>();
    app_->Initialize();
    app_->SetTitle(title);
    app_->CreateForm(Form1);
    EXPECT_EQ(iconsAtCredits, 0);
    EXPECT_EQ(iconsInTheNoticesLoop, 1);
    EXPECT_EQ(QByteArray(Form1->DatiTray.szTip), title.left(63).toUtf8());
    EXPECT_EQ(NotifyIconOf(Form1, 0)->toolTip(), title.left(63));
}

TEST_F(Tray, MessaggioTrayAnswersTheLeftAndRightPressesOnly) {
    struct Case {
        // The mouse messages by number: 512 is a move, 513 to 515 are left press, release and
        // double click, 516 and 517 right press and release, 519 a middle press.
        LPARAM lParam;
        Start start;
        bool message;  // "Lancio il programma...", then the designer
        bool menu;     // the designer's menu at the cursor
    };
    // clang-format off
    const Case cases[] = {
        {513, Start::Hidden,    true,  false},
        {513, Start::Visible,   true,  false},
        {513, Start::Minimised, true,  false},
        {516, Start::Hidden,    false, true},
        {516, Start::Visible,   false, true},
        {512, Start::Hidden,    false, false},
        {514, Start::Hidden,    false, false},
        {515, Start::Visible,   false, false},
        {517, Start::Hidden,    false, false},
        {519, Start::Visible,   false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lParam " << c.lParam << " start " << int(c.start));
        // Undoes the hiding or minimising left by the row before, so each row begins from a normal
        // window.
        Form1->showNormal();
        PutDesigner(c.start);
        const bool wasVisible = Form1->isVisible();
        const bool wasMinimised = Form1->isMinimized();
        std::optional<bool> visibleAtMessage;
        // cppcheck-suppress danglingLifetime ; nothing calls the hook after the test body, and
        // TestHooks.cpp resets it after each test
        messageSeam = [&](MessageKind kind, const QString& text) {
            EXPECT_EQ(kind, MessageKind::Message);
            EXPECT_EQ(text, "Lancio il programma...");
            // Sampled while the message is up. For a hidden start it is false here although the
            // designer is visible afterwards, which proves the order.
            visibleAtMessage = Form1->isVisible() && !Form1->isMinimized();
        };
        QCursor::setPos(210, 160);
        PostedTo posted(Form1);

        PressOverIcon(c.lParam);
        // A second pass, for anything that handling the press has posted and is still queued.
        QCoreApplication::sendPostedEvents(Form1);

        EXPECT_EQ(visibleAtMessage.has_value(), c.message);
        if (c.message) {
            EXPECT_EQ(*visibleAtMessage, c.start == Start::Visible);  // the message comes first
            EXPECT_TRUE(Form1->isVisible());
            EXPECT_FALSE(Form1->isMinimized());
        } else {
            EXPECT_EQ(Form1->isVisible(), wasVisible);
            EXPECT_EQ(Form1->isMinimized(), wasMinimised);
        }
        EXPECT_EQ(Form1->PopupMenu1->isVisible(), c.menu);
        if (c.menu) {
            EXPECT_EQ(Form1->PopupMenu1->pos(), QPoint(210, 160));
            // The press, then the WM_NULL that the right-button path posts last.
            EXPECT_EQ(posted.messages, (std::vector<UINT>{1025, WM_NULL}));
        }
        // Closed after each row, or the next one would find this row's menu still visible.
        Form1->PopupMenu1->close();
    }
}

TEST_F(Tray, OnlyTheTrayMessageReachesMessaggioTray) {
    Form1->hide();
    // The neighbours of 1025, namely 1024 and 1026, and the empty message. Each carries a left
    // press in lParam, so only the message number can be what keeps the designer hidden.
    for (UINT other : {WM_USER, WM_USER + 2u, WM_NULL}) {
        PostMessageA(Form1, other, 0, WM_LBUTTONDOWN);
        QCoreApplication::sendPostedEvents(Form1);
    }
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(Form1->isVisible());
}

TEST_F(Tray, APressOverTheRealIconTakesThePathOfTheMessage) {
    Form1->hide();
    // Raises the signal Qt gives for a click on the icon. The press still travels as a posted
    // message, hence the delivery on the next line.
    emit NotifyIconOf(Form1, 0)->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents(Form1);
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Lancio il programma...");
    EXPECT_TRUE(Form1->isVisible());

    emit NotifyIconOf(Form1, 0)->activated(QSystemTrayIcon::Context);
    QCoreApplication::sendPostedEvents(Form1);
    EXPECT_TRUE(Form1->PopupMenu1->isVisible());
}

TEST_F(Tray, TheDesignersMenuIsOwnerDrawnAndItsOwnContextMenu) {
    const QList<QAction*> items = Form1->PopupMenu1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], Form1->Mostra1);
    EXPECT_EQ(items[0]->text(), "Mostra Designer");
    EXPECT_EQ(items[1], Form1->Nascondi1);
    EXPECT_EQ(items[1]->text(), "Nascondi nella Tray");
    EXPECT_EQ(items[2], Form1->EditaImmagine1);
    EXPECT_EQ(items[2]->text(), "Edita Immagine");
    for (QAction* item : items) EXPECT_TRUE(item->icon().isNull());
    EXPECT_TRUE(Form1->PopupMenu1->OwnerDraw());

    // The label is a child of the designer, so this also covers a click that lands on a child
    // widget.
    for (QWidget* target : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form1->Label1)}) {
        // The menu opens in screen coordinates; a handler that used the local (3, 4) would put it
        // elsewhere.
        const QPoint global = target->mapToGlobal(QPoint(3, 4));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 4), global);
        QApplication::sendEvent(target, &click);
        EXPECT_TRUE(Form1->PopupMenu1->isVisible());
        EXPECT_EQ(Form1->PopupMenu1->pos(), global);
        Form1->PopupMenu1->close();
    }
}

TEST_F(Tray, MostraAndNascondiShowAndHideTheDesignerAndKeepTheIcon) {
    // Answers for the system that there is a notification area, so the result does not depend on
    // the machine running the test.
    notificationAreaSeam = [] { return true; };
    Form1->Nascondi1->trigger();
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_NE(NotifyIconOf(Form1, 0), nullptr);
    Form1->Mostra1->trigger();
    EXPECT_TRUE(Form1->isVisible());
    Form1->Mostra1->trigger();  // already shown: stays shown
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_NE(NotifyIconOf(Form1, 0), nullptr);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Tray, WithoutANotificationAreaNascondiMinimisesInstead) {
    notificationAreaSeam = [] { return false; };
    Form1->Nascondi1->trigger();
    // Qt counts a minimised window as visible, so both checks are needed to tell minimising from
    // hiding.
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(Form1->isMinimized());
    Form1->Mostra1->trigger();
    EXPECT_FALSE(Form1->isMinimized());
}

TEST_F(Tray, HidingBothWindowsKeepsTheProgramRunningUntilEsci) {
    notificationAreaSeam = [] { return true; };
    QuitWatch watch;
    // A value no count can have, so the check for 0 also proves that the look took place.
    int quitsWhileHidden = -1;
    bool bothHidden = false;
    bool designerBack = false;
    // Runs inside the event loop. It takes its readings first, then brings the designer back with
    // a left press, and ends with Esci, without which Run would not return.
    const auto lookThenLeave = [&] {
        quitsWhileHidden = watch.quits;
        bothHidden = !Form1->isVisible() && !Form2->isVisible();
        PressOverIcon(WM_LBUTTONDOWN);
        designerBack = Form1->isVisible();
        Form2->Esci2->trigger();
    };
    QTimer::singleShot(0, [&] {
        // Brings up the desk screen. It has to come first, since the steps after it use Form2.
        Form1->BitBtn1->click();
        Form1->Nascondi1->trigger();
        Form2->Chiudi1->trigger();
        // Queued behind whatever request to quit the hiding may have posted.
        QMetaObject::invokeMethod(qApp, lookThenLeave, Qt::QueuedConnection);
    });
    EXPECT_EQ(app_->Run(), 0);
    EXPECT_EQ(quitsWhileHidden, 0);
    EXPECT_TRUE(bothHidden);
    EXPECT_TRUE(designerBack);
}

TEST_F(Tray, EveryWayOutRemovesTheIcon) {
    struct Case {
        const char* way;
        // Plain function pointers suffice because the lambdas capture nothing and work on the
        // global forms.
        void (*prepare)();
        void (*leave)();
    };
    // clang-format off
    const Case cases[] = {
        {"closing the designer",            [] {},                                                    [] { Form1->close(); }},
        {"Esci with the desk screen shown", [] { Form1->BitBtn1->click(); },                          [] { Form2->Esci2->trigger(); }},
        {"Esci with the designer hidden",   [] { Form1->BitBtn1->click(); Form1->Nascondi1->trigger(); }, [] { Form2->Esci2->trigger(); }},
    };
    // clang-format on
    notificationAreaSeam = [] { return true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // The row before ended its program and left Form1 null, so a new one is started. The first
        // row uses the one from SetUp.
        if (!Form1) StartProgram();
        ASSERT_EQ(NotifyIconCount(), 1);
        c.prepare();
        // Queued, so that the way out is taken inside the loop that Run starts on the next line.
        QTimer::singleShot(0, c.leave);
        app_->Run();
        EXPECT_EQ(Form1, nullptr);
        EXPECT_EQ(NotifyIconCount(), 0);
    }
}

TEST_F(Tray, EditaImmagineHandsThePathToTheDesktopAndSaysNothing) {
    // A name with a leading dash and spaces, which a command line could take for an option or
    // split; as a file URL it must arrive whole.
    const QString awkward = MakePicture("-x mare blu.png", {4, 4}, Qt::blue);
    struct Case {
        QString path;
        std::optional<QUrl> asked;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {folder_.filePath("nessuna.jpg"), std::nullopt},
        {"-x mare blu.png", std::nullopt},  // not in the working folder
        {awkward, QUrl::fromLocalFile(awkward)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new recorder for each row, so its list holds that row's requests alone.
        OpenedUrls desktop;
        Form1->Edit1->setText(c.path);
        Form1->EditaImmagine1->trigger();
        if (c.asked) {
            ASSERT_EQ(desktop.urls.size(), 1);
            EXPECT_EQ(desktop.urls[0], *c.asked);
        } else {
            EXPECT_TRUE(desktop.urls.isEmpty());
        }
        EXPECT_TRUE(messages_.empty());
        // The designer is the one window left showing, so no error box has opened either.
        EXPECT_EQ(VisibleTopLevelWindows(), 1);
    }
}
