// The follower of a few files: a rewrite in place, a replacement by rename
// and a file created again after its removal are told, by the system's
// notification alone and by the polling alone (as on a FUSE or network
// folder, where nothing is notified); a removal, another file of the folder
// and a file no longer followed are not.

#include "platform/files/FileFollower.h"

#include "FileFixtures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using platform::FileFollower;

namespace {

// How the follower learns of changes in a case.
enum class Learns { ByNotification, ByPolling };

struct Change {
    const char* name;
    std::function<void(const QString& path)> make;
    bool told;
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

// The same path over a file written beside it, as editors and sync tools save.
void ReplaceByRename(const QString& path, const QByteArray& bytes) {
    WriteBytes(path + ".new", bytes);
    ASSERT_EQ(::rename(qPrintable(path + ".new"), qPrintable(path)), 0);
}

// clang-format off
const Change kChanges[] = {
    {"rewrittenInPlace",      [](const QString& p) { WriteBytes(p, "the notice, rewritten"); },    true},
    {"rewrittenSameSize",     [](const QString& p) { WriteBytes(p, "the notice, version 2"); },    true},
    {"replacedByRename",      [](const QString& p) { ReplaceByRename(p, "renamed over it"); },     true},
    {"removedAndCreated",     [](const QString& p) { QFile::remove(p); WriteBytes(p, "again"); }, true},
    {"removed",               [](const QString& p) { QFile::remove(p); },                          false},
    {"anotherFileOfItsFolder",[](const QString& p) { WriteBytes(p + ".txt", "beside it"); },       false},
};
// clang-format on

class FollowedFile : public testing::TestWithParam<std::tuple<Change, Learns>> {
protected:
    void SetUp() override {
        path_ = folder_.filePath("avviso.txt");
        WriteBytes(path_, "the notice, version 1");
        // Either way alone: the notification with no polling to speak of, or
        // the polling with no notification.
        const bool notified = std::get<1>(GetParam()) == Learns::ByNotification;
        follower_.SetNotified(notified);
        pollMs_ = notified ? 3600 * 1000 : 300;
        follower_.SetPollIntervalMs(pollMs_);
    }

    // The follower has taken the marks it starts from.
    void Started() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return follower_.Looked(); }));
    }

    QTemporaryDir folder_;
    QString path_;
    int pollMs_ = 0;
    FileFollower follower_;
};

TEST_P(FollowedFile, IsToldWhenThereWithNewContent) {
    const Change& change = std::get<0>(GetParam());
    QSignalSpy told(&follower_, &FileFollower::fileChanged);
    follower_.Follow({path_});
    Started();
    change.make(path_);
    // Waited for: two polls, or the notification and the look it starts.
    const int enough = std::get<1>(GetParam()) == Learns::ByPolling ? pollMs_ * 2 + 300 : 1000;
    if (change.told) {
        (void)QTest::qWaitFor([&] { return told.size() == 1; }, enough * 2);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.at(0).at(0).toString(), path_);
    }
    // Told once for one change, and then nothing more.
    QTest::qWait(enough);
    EXPECT_EQ(told.size(), change.told ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, FollowedFile,
                         testing::Combine(testing::ValuesIn(kChanges),
                                          testing::Values(Learns::ByNotification,
                                                          Learns::ByPolling)),
                         [](const testing::TestParamInfo<std::tuple<Change, Learns>>& i) {
                             return std::string(std::get<0>(i.param).name) +
                                    (std::get<1>(i.param) == Learns::ByNotification ? "_notified"
                                                                                    : "_polled");
                         });

class FileFollowerTest : public testing::Test {
protected:
    QString Make(const QString& name, const QByteArray& bytes) {
        QString path = folder_.filePath(name);
        WriteBytes(path, bytes);
        return path;
    }
    QTemporaryDir folder_;
    FileFollower follower_;
};

// A file that is not there when following starts is told when it comes.
TEST_F(FileFollowerTest, AFileMissingAtFirstIsToldWhenItComes) {
    const QString path = folder_.filePath("later.png");
    QSignalSpy told(&follower_, &FileFollower::fileChanged);
    follower_.Follow({path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower_.Looked(); }));
    WriteBytes(path, "now here");
    (void)QTest::qWaitFor([&] { return told.size() == 1; }, platform::kFilePollMs * 3);
    ASSERT_EQ(told.size(), 1);
}

// Each of two files is told by its own path; after Follow names others, or
// Stop, the ones before are not told.
TEST_F(FileFollowerTest, TellsEachFileAndOnlyTheFollowedOnes) {
    const QString text = Make("avviso.txt", "one");
    const QString picture = Make("mare.jpg", "two");
    QSignalSpy told(&follower_, &FileFollower::fileChanged);
    follower_.Follow({picture, text, picture, QString()});
    EXPECT_EQ(follower_.Files(), QStringList({picture, text}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower_.Looked(); }));
    WriteBytes(picture, "two, changed");
    (void)QTest::qWaitFor([&] { return told.size() == 1; }, platform::kFilePollMs * 3);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).at(0).toString(), picture);
    WriteBytes(text, "one, changed");
    (void)QTest::qWaitFor([&] { return told.size() == 2; }, platform::kFilePollMs * 3);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.at(1).at(0).toString(), text);

    follower_.Follow({text});
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower_.Looked(); }));
    WriteBytes(picture, "two, changed again");
    follower_.Stop();
    WriteBytes(text, "one, changed again");
    QTest::qWait(platform::kFilePollMs + 300);
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(follower_.Files().isEmpty());
}

// A file asked to be looked at again is told at the next look, unchanged:
// a picture that was half written when it was read is read again.
TEST_F(FileFollowerTest, AFileLookedAtAgainIsToldAtTheNextPoll) {
    const QString path = Make("mare.jpg", "half");
    follower_.SetNotified(false);
    follower_.SetPollIntervalMs(200);
    QSignalSpy told(&follower_, &FileFollower::fileChanged);
    follower_.Follow({path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower_.Looked(); }));
    QTest::qWait(500);
    EXPECT_EQ(told.size(), 0);
    follower_.LookAgainAt(path);
    (void)QTest::qWaitFor([&] { return told.size() == 1; });
    ASSERT_EQ(told.size(), 1);
    QTest::qWait(500);
    EXPECT_EQ(told.size(), 1);
}

// Closing the window it follows for ends the following.
TEST_F(FileFollowerTest, StopsWhenTheWindowIsClosed) {
    const QString path = Make("avviso.txt", "one");
    QWidget window;
    window.show();
    follower_.StopWhenHidden(&window);
    follower_.Follow({path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return follower_.Looked(); }));
    window.close();
    EXPECT_TRUE(follower_.Files().isEmpty());
}

// The mark tells a replacement by rename from the file it replaced even
// with the same size and time, and a missing file from an empty one.
TEST(FileMark, TellsTheFileItIs) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.txt");
    EXPECT_FALSE(platform::MarkOf(path).exists);
    WriteBytes(path, "");
    const platform::FileMark empty = platform::MarkOf(path);
    EXPECT_TRUE(empty.exists);
    EXPECT_EQ(empty.size, 0);
    WriteBytes(path, "same");
    const platform::FileMark before = platform::MarkOf(path);
    WriteBytes(path + ".new", "same");
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(path + ".new", path));
    const platform::FileMark after = platform::MarkOf(path);
    EXPECT_EQ(after.size, before.size);
    EXPECT_NE(after.inode, before.inode);
    EXPECT_NE(after, before);
    EXPECT_EQ(platform::MarkOf(path), after);
}

}  // namespace
