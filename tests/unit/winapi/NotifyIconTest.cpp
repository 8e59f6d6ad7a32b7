// The notification icon as the shell's record drives it, and the window
// messages that report the presses over it.

#include "platform/winapi/NotifyIcon.h"
#include "platform/components/PopupMenu.h"
#include "platform/winapi/StrPLCopy.h"
#include "platform/winapi/WindowMessage.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace platform;

namespace {

// A window that keeps the window messages it is sent.
class MessageLog : public QWidget {
public:
    std::vector<TMessage> received;

protected:
    // Window messages are copied, because Qt deletes a posted event once it is delivered, and then
    // reported as handled. Other events yield null and go on to QWidget, which needs them to work
    // normally.
    bool event(QEvent* event) override {
        if (TMessage* message = WindowMessageOf(event)) {
            received.push_back(*message);
            return true;
        }
        return QWidget::event(event);
    }
};

// Filled with a colour so that the icon is not null, which the add test checks.
QIcon SomeIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Fills in each field below whatever the flags say. A test that leaves a flag out can then show
// that the flag, not an empty field, makes the value ignored.
NOTIFYICONDATA Record(HWND window, UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP) {
    NOTIFYICONDATA data;
    data.cbSize = NOTIFYICONDATA_SIZE;
    data.hWnd = window;
    data.uID = 3;
    data.uFlags = flags;
    data.uCallbackMessage = WM_USER + 7;
    data.hIcon = SomeIcon();
    // The limit leaves one byte of the field for the terminating zero.
    StrPLCopy(data.szTip, "Suggerimento", sizeof data.szTip - 1);
    return data;
}

}  // namespace

TEST(NotifyIcon, AddShowsTheRecordsIconAndTipAndDeleteRemovesIt) {
    QWidget window;
    NOTIFYICONDATA data = Record(&window);
    Shell_NotifyIconA(NIM_ADD, &data);
    // An icon is found by its window together with its id, here the 3 set in Record.
    QSystemTrayIcon* icon = NotifyIconOf(&window, 3);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "Suggerimento");
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->contextMenu(), nullptr);  // the program pops up its own menu
    EXPECT_EQ(NotifyIconCount(), 1);

    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE);  // one icon per window and id
    EXPECT_EQ(NotifyIconCount(), 1);
    // The count covers icons of all windows, so a test that left its icon behind could upset the
    // count of 1 expected above.
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), TRUE);
    EXPECT_EQ(NotifyIconOf(&window, 3), nullptr);
    EXPECT_EQ(NotifyIconCount(), 0);
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), FALSE);
}

TEST(NotifyIcon, OnlyTheFirstAnsiFormOfTheRecordIsUnderstood) {
    QWidget window;
    NOTIFYICONDATA data = Record(&window);
    // Apart from cbSize the record is the one the first test adds successfully, so the size alone
    // causes the refusal.
    for (DWORD size : {0u, 87u, 89u, 504u, 956u}) {
        data.cbSize = size;
        EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE) << size;
        EXPECT_EQ(NotifyIconOf(&window, 3), nullptr) << size;
    }
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, nullptr), FALSE);
}

TEST(NotifyIcon, TheFlagsSayWhichFieldsCount) {
    QWidget window;
    NOTIFYICONDATA data = Record(&window, NIF_ICON);
    Shell_NotifyIconA(NIM_ADD, &data);
    QSystemTrayIcon* icon = NotifyIconOf(&window, 3);
    ASSERT_NE(icon, nullptr);
    // Record still wrote the tip text; without NIF_TIP it must not reach the icon.
    EXPECT_EQ(icon->toolTip(), "");
    Shell_NotifyIconA(NIM_DELETE, &data);
}

TEST(NotifyIcon, APressIsPostedToTheWindowAsItsMouseMessage) {
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        // Empty when the reason must produce no message at all.
        std::optional<LPARAM> mouseMessage;
    };
    const Case cases[] = {
        {QSystemTrayIcon::Trigger, WM_LBUTTONDOWN},  // 513
        {QSystemTrayIcon::Context, WM_RBUTTONDOWN},  // 516
        {QSystemTrayIcon::DoubleClick, WM_LBUTTONDBLCLK},
        {QSystemTrayIcon::MiddleClick, WM_MBUTTONDOWN},
        {QSystemTrayIcon::Unknown, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new window each round starts with an empty log, so the counts below concern this
        // reason only.
        MessageLog window;
        NOTIFYICONDATA data = Record(&window);
        Shell_NotifyIconA(NIM_ADD, &data);
        // Emitting the signal by hand takes the place of a real press on the icon.
        emit NotifyIconOf(&window, 3)->activated(c.reason);
        // Posted, as the shell does: the window handles it from its loop.
        EXPECT_TRUE(window.received.empty());
        // Delivers what is waiting for this window without running a whole event loop.
        QCoreApplication::sendPostedEvents(&window);
        if (c.mouseMessage) {
            ASSERT_EQ(window.received.size(), 1u) << c.reason;
            // The message number is the record's own, 1024 + 7 = 1031. WParam carries the icon's
            // id and LParam the mouse message, so a left press arrives as 1031, 3, 513.
            EXPECT_EQ(window.received[0].Msg, WM_USER + 7);
            EXPECT_EQ(window.received[0].WParam, 3u);
            EXPECT_EQ(window.received[0].LParam, *c.mouseMessage);
        } else {
            EXPECT_TRUE(window.received.empty()) << c.reason;
        }
        Shell_NotifyIconA(NIM_DELETE, &data);
    }
    EXPECT_EQ(WM_LBUTTONDOWN, 513u);
    EXPECT_EQ(WM_RBUTTONDOWN, 516u);
}

TEST(NotifyIcon, WithoutTheMessageFlagPressesAreNotReported) {
    MessageLog window;
    // The callback number is still in the record, but NIF_MESSAGE is missing, so the press must
    // post nothing.
    NOTIFYICONDATA data = Record(&window, NIF_ICON | NIF_TIP);
    Shell_NotifyIconA(NIM_ADD, &data);
    emit NotifyIconOf(&window, 3)->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_TRUE(window.received.empty());
    Shell_NotifyIconA(NIM_DELETE, &data);
}

TEST(NotifyIcon, ItIsShownOnlyWhileItExistsAndANotificationAreaRuns) {
    QWidget window;
    NOTIFYICONDATA data = Record(&window);
    // Captured by reference below, so changing it later changes the answer the hook gives.
    bool areaRunning = true;
    // cppcheck-suppress danglingLifetime ; nothing calls the hook after the test body, and
    // TestHooks.cpp resets it after each test
    notificationAreaSeam = [&] { return areaRunning; };
    // The area is running here, but no icon has been added yet.
    EXPECT_FALSE(NotifyIconShown(&window, 3));
    Shell_NotifyIconA(NIM_ADD, &data);
    EXPECT_TRUE(NotifyIconShown(&window, 3));
    // Same window but another id, so the icon just added does not count.
    EXPECT_FALSE(NotifyIconShown(&window, 4));
    areaRunning = false;
    EXPECT_FALSE(NotifyIconShown(&window, 3));
    EXPECT_FALSE(NotifyIconShown(&window, 3));  // the offscreen platform has none
    Shell_NotifyIconA(NIM_DELETE, &data);
}

// Where the host reads the icon's menu, the icon offers the window's own
// menu, the same actions; elsewhere none, as the window pops its menu itself.
TEST(NotifyIcon, ExportsTheWindowsMenuOnlyToAHostThatReadsIt) {
    for (const bool host : {false, true}) {
        // Captured by value, so the hook stays valid after this round's loop variable is gone.
        statusNotifierHostSeam = [host] { return host; };
        QWidget window;
        auto* menu = new PopupMenu(&window);
        menu->addAction("Mostra Designer");
        menu->addAction("Nascondi nella Tray");
        AssignPopupMenu(&window, menu);
        NOTIFYICONDATA data = Record(&window);
        Shell_NotifyIconA(NIM_ADD, &data);
        const QMenu* exported = NotifyIconOf(&window, 3)->contextMenu();
        if (host) {
            ASSERT_NE(exported, nullptr);
            // Compares lists of pointers: the exported menu must hold the very same action
            // objects, not copies with equal texts.
            EXPECT_EQ(exported->actions(), menu->actions());
        } else {
            EXPECT_EQ(exported, nullptr);
        }
        Shell_NotifyIconA(NIM_DELETE, &data);
    }
}

TEST(WindowMessage, PostedMessagesArriveWhole) {
    MessageLog window;
    // Message number 0 with zero parameters must still be delivered, not taken for nothing to
    // send.
    EXPECT_EQ(PostMessageA(&window, WM_NULL, 0, 0), TRUE);
    EXPECT_EQ(PostMessageA(&window, 1025, 9, -1), TRUE);
    // Refused for lack of a window, which is why two messages are expected below, not three.
    EXPECT_EQ(PostMessageA(nullptr, 1025, 0, 0), FALSE);
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0].Msg, WM_NULL);
    EXPECT_EQ(window.received[1].Msg, 1025u);
    EXPECT_EQ(window.received[1].WParam, 9u);
    // The negative value shows that LParam keeps its sign on the way.
    EXPECT_EQ(window.received[1].LParam, -1);
    // An event of another type gives null; MessageLog relies on this to tell its messages from
    // ordinary events.
    QEvent other(QEvent::User);
    EXPECT_EQ(WindowMessageOf(&other), nullptr);
}

TEST(StrPLCopy, CopiesAtMostTheLengthAndAlwaysEndsTheString) {
    struct Case {
        QString source;
        std::size_t maxLength;
        QByteArray expected;
    };
    const QString long100 = QString(100, 'x');
    // The limit counts UTF-8 bytes and never splits a character. After 62 letters, "è" would need
    // bytes 63 and 64, so it is dropped whole and 62 bytes remain; after 61 letters it ends
    // exactly at 63 and is kept.
    const Case cases[] = {
        {"Vellamora- Tinvarel", 63, "Vellamora- Tinvarel"},
        {QString(63, 'a'), 63, QByteArray(63, 'a')},
        {QString(64, 'a'), 63, QByteArray(63, 'a')},
        {long100, 63, QByteArray(63, 'x')},
        {"", 63, ""},
        {QString(62, 'a') + QChar(0xE8), 63, QByteArray(62, 'a')},  // "è" is two bytes
        {QString(61, 'a') + QChar(0xE8), 63, QByteArray(61, 'a') + "\xC3\xA8"},
    };
    for (const Case& c : cases) {
        char field[64];
        // No zero byte is left in the field, so the one that ends the string must come from
        // StrPLCopy, even for the empty source.
        std::memset(field, '#', sizeof field);
        StrPLCopy(field, c.source, c.maxLength);
        EXPECT_EQ(QByteArray(field), c.expected) << c.source.toStdString();
    }
}
