// The shell's "open", the cursor query and the foreground switch.

#include "OpenedUrls.h"
#include "platform/winapi/Cursor.h"
#include "platform/winapi/Foreground.h"
#include "platform/winapi/ShellExecute.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Opening for writing creates the file, left empty, and the QFile destructor closes it. A failed
// assertion here returns from this helper only, so the calling test would carry on without its
// file.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

HINSTANCE Open(const QString& path) {
    // Kept in a named variable because constData() points into it and must stay valid throughout
    // the call.
    const QByteArray file = path.toUtf8();
    return ShellExecuteA(nullptr, "open", file.constData(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

TEST(ShellExecute, OpenHandsAnExistingFileOverAsItsFileUrl) {
    QTemporaryDir folder;
    const QString awkward[] = {"-x y.jpg", "--help.png", "a b'c\"d;e.bmp", "-",
                               "caff\u00E8 $(id).jpg"};
    for (const QString& name : awkward) {
        const QString path = folder.filePath(name);
        Touch(path);
        OpenedUrls desktop;
        // ShellExecute reports success as a value above 32; values up to 32 are error codes.
        EXPECT_GT(Open(path), 32) << name.toStdString();
        // Stops the test before urls[0] is read from an empty list.
        ASSERT_EQ(desktop.urls.size(), 1) << name.toStdString();
        const QUrl url = desktop.urls[0];
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toLocalFile(), path);
        EXPECT_TRUE(url.toString(QUrl::FullyEncoded).startsWith("file:///"));
    }
}

TEST(ShellExecute, ARelativeNameMeansTheFileInTheWorkingFolder) {
    QTemporaryDir folder;
    Touch(folder.filePath("-n mare.jpg"));
    // The working folder belongs to the whole process, so it is put back straight after the call,
    // before the ASSERT below can leave the test early.
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());
    OpenedUrls desktop;
    const HINSTANCE result = Open("-n mare.jpg");
    QDir::setCurrent(before);
    EXPECT_GT(result, 32);
    ASSERT_EQ(desktop.urls.size(), 1);
    // The leading "-n" must survive as part of the name: with the folder at /tmp/x, the URL has to
    // mean /tmp/x/-n mare.jpg.
    EXPECT_EQ(desktop.urls[0],
              QUrl::fromLocalFile(QDir(folder.path()).absoluteFilePath("-n mare.jpg")));
}

TEST(ShellExecute, NothingIsAskedOfTheDesktopForNoFileOrAnUnknownRequest) {
    QTemporaryDir folder;
    const QString present = folder.filePath("mare.jpg");
    Touch(present);
    const QByteArray presentName = present.toUtf8();
    // Case holds bare pointers, so both byte arrays need names that outlive the table.
    const QByteArray missing = folder.filePath("nessuna.jpg").toUtf8();
    struct Case {
        const char* verb;
        const char* file;
        const char* parameters;
        HINSTANCE expected;
    };
    // The first three rows have no file to open. The last three name a file that exists, so the
    // refusal must come from the parameters, the other verb or the null verb.
    const Case cases[] = {
        {"open", "", nullptr, ERROR_FILE_NOT_FOUND},
        {"open", nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {"open", missing.constData(), nullptr, ERROR_FILE_NOT_FOUND},
        {"open", presentName.constData(), "--delete", SE_ERR_NOASSOC},
        {"print", presentName.constData(), nullptr, SE_ERR_NOASSOC},
        {nullptr, presentName.constData(), nullptr, SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        OpenedUrls desktop;
        EXPECT_EQ(ShellExecuteA(nullptr, c.verb, c.file, c.parameters, nullptr, SW_SHOWNORMAL),
                  c.expected);
        EXPECT_TRUE(desktop.urls.isEmpty());
    }
}

TEST(Cursor, ReportsTheCursorsScreenPosition) {
    QCursor::setPos(123, 45);
    // Starts at values that differ from the expected ones, so a coordinate left unwritten is
    // noticed.
    POINT point{-1, -1};
    EXPECT_EQ(GetCursorPos(&point), TRUE);
    EXPECT_EQ(point.x, 123);
    EXPECT_EQ(point.y, 45);
    EXPECT_EQ(GetCursorPos(nullptr), FALSE);
}

TEST(Foreground, ActivatesAShownWindowAndLeavesAHiddenOneHidden) {
    QWidget hidden;
    // A hidden window still counts as success, but the call must not show it.
    EXPECT_EQ(SetForegroundWindow(&hidden), TRUE);
    EXPECT_FALSE(hidden.isVisible());

    QWidget other;
    other.show();
    QWidget shown;
    shown.show();
    // Makes the other window active first; otherwise the one shown last might already be active,
    // and the check below would pass without the call.
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    SetForegroundWindow(&shown);
    QApplication::processEvents();  // the window system reports the switch through the loop
    EXPECT_EQ(QApplication::activeWindow(), &shown);
    EXPECT_EQ(SetForegroundWindow(nullptr), FALSE);
}
