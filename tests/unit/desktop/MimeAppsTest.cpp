// The applications that open a type, from mimeapps.list files and the
// applications' own lists in a scratch XDG tree; and an entry's Exec line.

#include "platform/desktop/MimeApps.h"
#include "FileFixtures.h"
#include "platform/core/TextCodec.h"
#include "platform/desktop/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Each test gets a fresh tree and passes its folders explicitly, so the applications installed on
// the machine play no part. Order matters: the user's folders come before the system's, and
// usr-local before usr. No desktop is named unless a test sets one.
class MimeAppsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders_.configHome = Path("config");
        folders_.configDirs = {Path("etc-xdg")};
        folders_.dataHome = Path("local");
        folders_.dataDirs = {Path("usr-local"), Path("usr")};
        // Installed: the system's viewers, one in a subfolder, one hidden by name only.
        Entry("usr", "org.example.Vellamora.desktop", "image/png;image/jpeg;");
        Entry("usr", "viewer.desktop", "image/png;");
        Entry("usr", "painter.desktop", "image/png;image/bmp;");
        Entry("usr-local", "kde/editor.desktop", "image/png;");
        Entry("local", "mine.desktop", "text/plain;");
    }

    QString Path(const QString& relative) const { return scratch_.filePath(relative); }
    void Write(const QString& relative, const QByteArray& text) {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        WriteBytes(Path(relative), text);
    }
    // `data` is one of the data folders and `id` the path below its applications folder. A
    // subfolder becomes part of the entry's id, joined by a dash: kde/editor.desktop is known as
    // kde-editor.desktop.
    void Entry(const QString& data, const QString& id, const QByteArray& types) {
        Write(data + "/applications/" + id,
              "[Desktop Entry]\nType=Application\nName=X\nExec=x %f\nMimeType=" + types + "\n");
    }
    QStringList For(const QString& type) const { return platform::ApplicationsFor(type, folders_); }

    QTemporaryDir scratch_;
    platform::XdgFolders folders_;
};

// The entry from usr-local leads because its folder comes before usr. Within usr the result is in
// name order, not in the order SetUp wrote the files: painter comes before viewer although it was
// made after it.
TEST_F(MimeAppsTest, WithoutListsTheApplicationsThatNameTheType) {
    EXPECT_EQ(For("image/png"), QStringList({"kde-editor.desktop", "org.example.Vellamora.desktop",
                                             "painter.desktop", "viewer.desktop"}));
    EXPECT_EQ(For("image/bmp"), QStringList{"painter.desktop"});
    EXPECT_EQ(For("image/gif"), QStringList());
}

TEST_F(MimeAppsTest, TheMostImportantListsDefaultComesFirst) {
    Write("usr/applications/mimeapps.list", "[Default Applications]\nimage/png=viewer.desktop\n");
    // The user's list outranks the one in usr, so viewer.desktop is not the first choice here,
    // though it still appears. The default moves to the front instead of being added again, which
    // keeps the total at the four installed entries.
    Write("config/mimeapps.list",
          "[Default Applications]\nimage/png=missing.desktop;org.example.Vellamora.desktop;\n");
    const QStringList apps = For("image/png");
    ASSERT_FALSE(apps.isEmpty());
    EXPECT_EQ(apps.first(), "org.example.Vellamora.desktop");  // the missing one is passed over
    EXPECT_EQ(apps.count("org.example.Vellamora.desktop"), 1);
    EXPECT_EQ(apps.size(), 4);
}

// Being installed is not enough: mine.desktop exists but names only text/plain, so the next
// default in the list is taken.
TEST_F(MimeAppsTest, ADefaultThatDoesNotOpenTheTypeIsPassedOver) {
    Write("config/mimeapps.list",
          "[Default Applications]\nimage/png=mine.desktop;painter.desktop\n");
    EXPECT_EQ(For("image/png").first(), "painter.desktop");
}

TEST_F(MimeAppsTest, TheDesktopsOwnListComesBeforeTheCommonOne) {
    // Each desktop name is a file name prefix: "xfce" makes xfce-mimeapps.list count, ahead of
    // mimeapps.list in the same folder.
    folders_.desktops = {"xfce"};
    Write("config/mimeapps.list", "[Default Applications]\nimage/png=viewer.desktop\n");
    Write("config/xfce-mimeapps.list", "[Default Applications]\nimage/png=painter.desktop\n");
    EXPECT_EQ(For("image/png").first(), "painter.desktop");
}

TEST_F(MimeAppsTest, AddedAndRemovedAssociations) {
    Write("config/mimeapps.list",
          "[Added Associations]\nimage/bmp=viewer.desktop;\n"
          "[Removed Associations]\nimage/png=painter.desktop;kde-editor.desktop\n");
    Write("etc-xdg/mimeapps.list", "[Added Associations]\nimage/png=painter.desktop\n");
    // An added association works for a type the entry itself does not name, and comes before the
    // entries that do: viewer.desktop lists only image/png, yet it precedes painter.desktop for
    // image/bmp.
    EXPECT_EQ(For("image/bmp"), QStringList({"viewer.desktop", "painter.desktop"}));
    // Removed in a more important file: neither the system's nor a lower list's.
    EXPECT_EQ(For("image/png"), QStringList({"org.example.Vellamora.desktop", "viewer.desktop"}));
}

TEST_F(MimeAppsTest, TheCacheStandsForTheEntriesWhereThereIsOne) {
    // The cache replaces the entries of its own data folder only. In usr, two more entries name
    // image/png but are absent from the cache, so they drop out; usr-local has no cache and its
    // entry is still read.
    Write("usr/applications/mimeinfo.cache", "[MIME Cache]\nimage/png=viewer.desktop;\n");
    EXPECT_EQ(For("image/png"), QStringList({"kde-editor.desktop", "viewer.desktop"}));
}

TEST_F(MimeAppsTest, DesktopEntryPaths) {
    // A dash in an id may stand for a subfolder, so kde-editor.desktop is found as
    // kde/editor.desktop. An id that is not installed, one with a path in it, or one without the
    // .desktop ending gives an empty path.
    const struct {
        const char* id;
        QString path;
    } cases[] = {
        {"viewer.desktop", Path("usr/applications/viewer.desktop")},
        {"kde-editor.desktop", Path("usr-local/applications/kde/editor.desktop")},
        {"missing.desktop", QString()},
        {"../usr/applications/viewer.desktop", QString()},
        {"viewer", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::DesktopEntryPath(c.id, folders_), c.path) << c.id;
    // The user's own entry hides the system's of the same id.
    Entry("local", "viewer.desktop", "image/png;");
    EXPECT_EQ(platform::DesktopEntryPath("viewer.desktop", folders_),
              Path("local/applications/viewer.desktop"));
}

// A missing value means that no command can be made from the line, because a quote is left open or
// no program remains.
struct ExecCase {
    const char* exec;
    std::optional<QStringList> arguments;
};

TEST(ExecArguments, TheFileIsOneArgumentAndOtherCodesGo) {
    // The name holds a space, quotes, shell syntax and even "%f", so it comes through whole only
    // if it is put in after the line has been split and is neither expanded again nor read by a
    // shell.
    const QString file = "/tmp/a b/\"$(rm -rf x)\";`q` %f.png";
    // Codes other than the file's are dropped: "--name=%c" keeps "--name=", while %i and %k
    // standing alone leave no argument at all. "%%" gives one percent sign. Inside quotes a
    // backslash protects the next character, so \$HOME arrives as $HOME, unexpanded.
    const ExecCase cases[] = {
        {"viewer %f", QStringList{"viewer", file}},
        {"viewer %F", QStringList{"viewer", file}},
        {"viewer %u", QStringList{"viewer", file}},
        {"viewer %U --new", QStringList{"viewer", file, "--new"}},
        {"viewer", QStringList{"viewer", file}},  // no code: the file at the end
        {"viewer --name=%c %i %k %f", QStringList{"viewer", "--name=", file}},
        {"viewer 100%% %f", QStringList{"viewer", "100%", file}},
        {"\"/opt/my viewer/bin\" -a  %f", QStringList{"/opt/my viewer/bin", "-a", file}},
        {"sh -c \"echo \\\"\\$HOME\\\" \\\\\" %f",
         QStringList{"sh", "-c", "echo \"$HOME\" \\", file}},
        {"viewer --file=%f", QStringList{"viewer", "--file=" + file}},
        {"viewer \"unterminated %f", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"%i", std::nullopt},
    };
    for (const ExecCase& c : cases)
        EXPECT_EQ(platform::ExecArguments(c.exec, file), c.arguments) << c.exec;
}

// These are the entry file's own escapes, undone before any splitting into arguments: \s becomes a
// space and a double backslash a single one. Only the [Desktop Entry] group counts, so a later
// action's Exec does not replace the first. An entry that is hidden, a link, without Exec or
// absent gives an empty line.
TEST(DesktopEntryExec, EscapesUndoneAndOnlyStartableEntries) {
    QTemporaryDir scratch;
    const struct {
        QByteArray text;
        QString exec;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=a\\sb \\\\x %f\n", "a b \\x %f"},
        {"[Desktop Entry]\nExec=first\n[Desktop Action New]\nExec=second\n", "first"},
        {"[Desktop Entry]\nType=Application\nHidden=true\nExec=a\n", QString()},
        {"[Desktop Entry]\nType=Link\nExec=a\n", QString()},
        {"[Desktop Entry]\nType=Application\n", QString()},
    };
    for (const auto& c : cases) {
        WriteBytes(scratch.filePath("e.desktop"), c.text);
        EXPECT_EQ(platform::DesktopEntryExec(scratch.filePath("e.desktop")), c.exec)
            << c.text.constData();
    }
    EXPECT_EQ(platform::DesktopEntryExec(scratch.filePath("none.desktop")), QString());
}

// The application gets the file's very bytes, a name that is not UTF-8 too,
// as one argument; an entry whose program is not there is not started.
TEST(LaunchDesktopEntry, TheFileReachesTheApplicationAsItsBytes) {
    QTemporaryDir scratch;
    const QByteArray folder = QFile::encodeName(scratch.path());
    const QString recorder = scratch.filePath("recorder");
    // The script writes each argument followed by a bar, then renames the finished file. Since the
    // test waits only for the final name to exist, writing straight to it could let a half-written
    // file be read.
    WriteBytes(recorder, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.out.part\"\n"
                         "mv \"$0.out.part\" \"$0.out\"\n");
    ASSERT_TRUE(QFile::setPermissions(recorder, QFile::ReadOwner | QFile::ExeOwner));
    const QString entry = scratch.filePath("viewer.desktop");
    WriteBytes(entry, "[Desktop Entry]\nType=Application\nExec=" + QFile::encodeName(recorder) +
                          " --view %f\n");
    // The lone byte E8 is not valid UTF-8, so the path is kept as bytes and passed through
    // DecodeFileName, which gives a text that can be turned back into the same bytes.
    const QByteArray picture = folder + "/caff\xe8 mare.png";

    ASSERT_TRUE(platform::LaunchDesktopEntry(entry, platform::DecodeFileName(picture)));
    const QString out = recorder + ".out";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }));
    QFile recorded(out);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // One bar per argument: exactly two arrived, and the space in the file's name did not split
    // it.
    EXPECT_EQ(recorded.readAll(), "--view|" + picture + "|");

    WriteBytes(entry, "[Desktop Entry]\nType=Application\nExec=" + folder + "/missing %f\n");
    EXPECT_FALSE(platform::LaunchDesktopEntry(entry, platform::DecodeFileName(picture)));
    // A bare program name is looked up in the search path, unlike the absolute path above; both
    // must fail when nothing is found.
    WriteBytes(entry, "[Desktop Entry]\nType=Application\nExec=no-such-viewer-here %f\n");
    EXPECT_FALSE(platform::LaunchDesktopEntry(entry, platform::DecodeFileName(picture)));
}

}  // namespace
