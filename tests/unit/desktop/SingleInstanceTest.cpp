// One program per user and display: the socket's name, its private folder,
// the message a later start hands over, and who listens.

#include "platform/desktop/SingleInstance.h"
#include "Eventually.h"
#include "FileFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using platform::HandedOverLine;
using platform::SingleInstance;

namespace {

struct NameCase {
    const char* platform;
    const char* display;
    const char* name;
};

TEST(InstanceSocketName, FromTheUserAndTheDisplay) {
    // A slash is escaped because the name becomes a single file name inside the instance folder.
    // Only a final ".0" goes: ":0.0" and ":0" share a name, ":0.1" keeps its own.
    const NameCase cases[] = {
        {"xcb", ":0", "vellamora-1000-xcb-:0"},
        {"xcb", ":0.0", "vellamora-1000-xcb-:0"},  // the same display, its first screen named
        {"xcb", ":0.1", "vellamora-1000-xcb-:0.1"},
        {"xcb", "localhost:10.0", "vellamora-1000-xcb-localhost:10"},
        {"xcb", "/tmp/launch-x/org.x:0", "vellamora-1000-xcb-%2Ftmp%2Flaunch-x%2Forg.x:0"},
        {"wayland", "wayland-0", "vellamora-1000-wayland-wayland-0"},
        {"xcb", "a b%", "vellamora-1000-xcb-a%20b%25"},  // "%" itself is escaped: no two alike
        {"offscreen", "", "vellamora-1000-offscreen-"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(platform::InstanceSocketName(1000, c.platform, c.display), c.name) << c.display;
}

// The two long displays differ only in their last character, so cutting the name short would make
// them equal. The name must stay within 64 characters and still depend on the whole display.
TEST(InstanceSocketName, OtherUsersAndLongDisplaysDiffer) {
    EXPECT_NE(platform::InstanceSocketName(1000, "xcb", ":0"),
              platform::InstanceSocketName(1001, "xcb", ":0"));
    const QString a = platform::InstanceSocketName(1000, "xcb", QString(200, 'a') + ":0");
    const QString b = platform::InstanceSocketName(1000, "xcb", QString(200, 'a') + ":1");
    EXPECT_NE(a, b);
    EXPECT_LE(a.size(), 64);  // within a socket path's 107 bytes
    EXPECT_TRUE(a.startsWith("vellamora-1000-"));
}

class InstanceFolderTest : public ::testing::Test {
protected:
    QTemporaryDir scratch_;
    QString Path(const char* name) const { return scratch_.filePath(name); }
    // Masking with 0777 leaves the permission bits without the file type. The structure starts
    // zeroed, so a failed stat reads as mode 0 and not as leftover memory.
    static int Mode(const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 0777;
    }
};

TEST_F(InstanceFolderTest, MadeInTheRuntimeFolderPrivateToTheUser) {
    const QString folder = platform::InstanceFolder(::getuid(), scratch_.path(), "/nowhere");
    EXPECT_EQ(folder, Path("vellamora"));
    EXPECT_EQ(Mode(folder), 0700);
    // Found again as it is.
    EXPECT_EQ(platform::InstanceFolder(::getuid(), scratch_.path(), "/nowhere"), folder);
}

TEST_F(InstanceFolderTest, WithoutARuntimeFolderInTheTemporaryOne) {
    // A relative runtime path is treated like an unset one. The temporary folder is shared between
    // users, so there the folder's name carries the user's id, which the name in the runtime
    // folder does not need.
    for (const QString& runtime : {QString(), QString("relative/dir")})
        EXPECT_EQ(platform::InstanceFolder(::getuid(), runtime, scratch_.path()),
                  scratch_.filePath(QStringLiteral("vellamora-%1").arg(::getuid())));
}

// An unsuitable folder is answered with an empty path and not replaced by the temporary one. Mode
// 0755 lets others in; a link is refused even though it leads to a real folder; and a plain file
// may stand where the folder should be.
TEST_F(InstanceFolderTest, RefusedWhenOthersMayEnterOrItIsNotAFolder) {
    QDir(scratch_.path()).mkpath("open/vellamora");
    ::chmod(QFile::encodeName(Path("open/vellamora")).constData(), 0755);
    EXPECT_EQ(platform::InstanceFolder(::getuid(), Path("open"), "/nowhere"), QString());
    QDir(scratch_.path()).mkpath("linked/elsewhere");
    QDir(scratch_.path()).mkpath("linked-to");
    MakeLink(Path("linked/elsewhere"), Path("linked-to/vellamora"));
    EXPECT_EQ(platform::InstanceFolder(::getuid(), Path("linked-to"), "/nowhere"), QString());
    QDir(scratch_.path()).mkpath("file");
    WriteBytes(Path("file/vellamora"), "x");
    EXPECT_EQ(platform::InstanceFolder(::getuid(), Path("file"), "/nowhere"), QString());
}

// The mode is 0700, as it should be, so the owner is the only reason left for refusing.
TEST_F(InstanceFolderTest, RefusedWhenItIsAnotherUsersFolder) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    QDir(scratch_.path()).mkpath("theirs/vellamora");
    ::chown(QFile::encodeName(Path("theirs/vellamora")).constData(), 65534, 65534);
    ::chmod(QFile::encodeName(Path("theirs/vellamora")).constData(), 0700);
    EXPECT_EQ(platform::InstanceFolder(::getuid(), Path("theirs"), "/nowhere"), QString());
}

TEST(HandedOverLine, DecodesWhatWasEncodedAndNothingElse) {
    const HandedOverLine line{"/home/anna/Immagini", {"mare.jpg", "--x", "", "è ü"}};
    HandedOverLine read;
    ASSERT_TRUE(platform::DecodeHandedOverLine(platform::EncodeHandedOverLine(line), &read));
    EXPECT_EQ(read.workingFolder, line.workingFolder);
    EXPECT_EQ(read.arguments, line.arguments);

    const QByteArray whole = platform::EncodeHandedOverLine(line);
    // The message must be complete and nothing more: one byte missing, one byte too many or a
    // changed first byte each make decoding fail.
    for (const QByteArray& broken : {QByteArray(), whole.left(whole.size() - 1), whole + "x",
                                     QByteArray(whole).replace(0, 1, "W")})
        EXPECT_FALSE(platform::DecodeHandedOverLine(broken, &read)) << broken.toHex().constData();
}

// A later start, in a thread of its own while the test's loop lets the
// first one answer.
SingleInstance::Role ClaimInThread(const QString& socketPath, const QStringList& arguments) {
    // `role` is written by the thread and read only after wait() has returned true, so the two
    // never touch it at once.
    SingleInstance::Role role = SingleInstance::Role::Alone;
    // The later instance is created inside the thread, so its socket belongs there. The first
    // instance lives in the test's thread and can answer only while that thread runs its events; a
    // plain wait() would block it, so the loop waits 10 ms at a time and processes events in
    // between.
    QThread* thread = QThread::create([&] { role = SingleInstance(socketPath).Claim(arguments); });
    thread->start();
    while (!thread->wait(10)) QCoreApplication::processEvents();
    delete thread;
    return role;
}

// The socket's path is built from the scratch folder, so `scratch_` must stay declared before
// `socket_`: members are initialised in that order.
class Claiming : public ::testing::Test {
protected:
    QTemporaryDir scratch_;
    QString socket_ = scratch_.filePath("s");
};

TEST_F(Claiming, TheFirstListensAndALaterStartHandsItsLineOver) {
    SingleInstance first(socket_);
    std::vector<HandedOverLine> received;
    QObject::connect(&first, &SingleInstance::commandLineHandedOver,
                     [&](const HandedOverLine& line) { received.push_back(line); });
    ASSERT_EQ(first.Claim({}), SingleInstance::Role::First);

    // Taken while the program is still starting, delivered once it is ready.
    EXPECT_EQ(ClaimInThread(socket_, {"mare.jpg"}), SingleInstance::Role::HandedOver);
    // Lets the event loop run, so that a line delivered too early would show up before the check.
    QTest::qWait(100);
    EXPECT_TRUE(received.empty());
    first.StartDelivering();
    // Checked without waiting: StartDelivering emits the lines held so far before it returns.
    EXPECT_EQ(received.size(), size_t(1));
    EXPECT_EQ(ClaimInThread(socket_, {}), SingleInstance::Role::HandedOver);
    // The later start may end before the first instance has emitted its signal, so the count is
    // polled instead of read once.
    EXPECT_EQ(Eventually([&] { return received.size(); }, size_t(2)), size_t(2));
    EXPECT_EQ(received[0].arguments, QStringList{"mare.jpg"});
    EXPECT_EQ(received[0].workingFolder, QDir::currentPath());
    EXPECT_EQ(received[1].arguments, QStringList());
}

TEST_F(Claiming, ASocketLeftByAProgramThatWasKilledIsTakenOver) {
    // The socket's file outlives the program that bound it. Claim must tell it from a live one,
    // take the path over and then really listen there, which the later start proves.
    MakeSocket(socket_);  // bound and closed: nobody listens
    SingleInstance first(socket_);
    ASSERT_EQ(first.Claim({}), SingleInstance::Role::First);
    EXPECT_EQ(ClaimInThread(socket_, {}), SingleInstance::Role::HandedOver);
}

TEST_F(Claiming, WhenTheFirstEndsTheNextStartListens) {
    {
        // The inner scope destroys the first instance before the next one claims the same path.
        SingleInstance first(socket_);
        ASSERT_EQ(first.Claim({}), SingleInstance::Role::First);
    }
    SingleInstance next(socket_);
    EXPECT_EQ(next.Claim({}), SingleInstance::Role::First);
}

TEST_F(Claiming, AGarbledMessageIsDroppedAndTheProgramListensOn) {
    SingleInstance first(socket_);
    bool received = false;
    QObject::connect(&first, &SingleInstance::commandLineHandedOver, [&] { received = true; });
    ASSERT_EQ(first.Claim({}), SingleInstance::Role::First);
    first.StartDelivering();
    QLocalSocket garbled;
    garbled.connectToServer(socket_);
    ASSERT_TRUE(garbled.waitForConnected(1000));
    // The length is given because the bytes begin with zeros, and a QByteArray made from the
    // pointer alone would end at the first of them.
    garbled.write(QByteArray("\x00\x00\x00\x04nope", 8));
    garbled.flush();
    // The far side closing the connection shows that the message has been dealt with; only then
    // does checking that nothing was received mean anything.
    EXPECT_EQ(Eventually([&] { return garbled.state(); }, QLocalSocket::UnconnectedState),
              QLocalSocket::UnconnectedState);
    EXPECT_FALSE(received);
    // A proper line sent afterwards shows that the bad one cost only its own connection and not
    // the listening socket.
    EXPECT_EQ(ClaimInThread(socket_, {"b.png"}), SingleInstance::Role::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received; }));
}

TEST_F(Claiming, WhatIsNotTheUsersOwnSocketIsNeitherUsedNorRemoved) {
    WriteBytes(socket_, "not a socket");
    {
        SingleInstance first(socket_);
        // Claim reports Alone, so the program can run without listening, and the file keeps its
        // contents.
        EXPECT_EQ(first.Claim({}), SingleInstance::Role::Alone);
        EXPECT_EQ(ReadBytes(socket_), QByteArray("not a socket"));
    }
    if (::getuid() != 0) return;  // only root can give a socket to another user
    QFile::remove(socket_);
    MakeSocket(socket_);
    ::chown(QFile::encodeName(socket_).constData(), 65534, 65534);
    SingleInstance second(socket_);
    // Nobody listens on this socket either, as with the one left by a killed program, but it
    // belongs to another user, so it is left in place instead of being taken over.
    EXPECT_EQ(second.Claim({}), SingleInstance::Role::Alone);
    EXPECT_TRUE(QFileInfo::exists(socket_));
}

// InstanceFolder answers a refusal with an empty path; with no path for its socket, Claim has
// nowhere to listen or connect and reports Alone.
TEST(SingleInstanceWithoutFolder, RunsAlone) {
    SingleInstance alone{QString()};
    EXPECT_EQ(alone.Claim({}), SingleInstance::Role::Alone);
}

}  // namespace
