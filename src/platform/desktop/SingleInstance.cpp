/*
 * Decides at start whether this process serves the display or passes its command line to the one
 * that does. Claim settles it with a file lock beside the socket: the holder of the lock listens,
 * and the others connect, send one length-prefixed message and wait for a one-byte answer. On the
 * listening side Receive collects and checks the message, answers, and passes the line to Deliver,
 * which keeps it until StartDelivering has been called. The lock has to be held for as long as the
 * socket is served, since it is what shows a leftover socket to be stale.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <memory>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr quint32 kMagic = 0x56454c31;  // "VEL1"
constexpr char kTaken = 'k';
// A message larger than any command line is no command line.
constexpr qint64 kMaxMessage = 1 << 20;
// The running program may still be making its windows when a second one starts.
constexpr qint64 kHandOverMs = 10000;
constexpr int kAnswerMs = 5000;
// A socket's path is at most 107 bytes: a longer name is hashed.
constexpr int kMaxNameLength = 64;

// Works on the UTF-8 bytes, so one character may become several %XX groups; "/" becomes "%2F",
// which keeps the result a single file name. "%" is itself escaped, so an escaped text cannot be
// confused with a literal one. The cast to unsigned matters because isalnum is undefined for
// negative values.
QString Escaped(const QString& text) {
    QString escaped;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c) || c == '.' || c == ':' || c == '_' || c == '-')
            escaped += QChar(c);
        else
            escaped += QStringLiteral("%%1").arg(c, 2, 16, QChar('0')).toUpper();
    }
    return escaped;
}

// Platforms other than X11 and Wayland give an empty display, so their socket name differs only by
// user and platform.
QString ConnectedDisplay() {
    const QString platform = QGuiApplication::platformName();
    if (platform == "xcb") return qEnvironmentVariable("DISPLAY");
    if (platform.startsWith("wayland")) return qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0");
    return QString();
}

QString ConnectedSocketPath() {
    const QString folder =
        InstanceFolder(::getuid(), qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
    if (folder.isEmpty()) return QString();
    return folder + '/' +
           InstanceSocketName(::getuid(), QGuiApplication::platformName(), ConnectedDisplay());
}

// A path that exists but is not a socket of this user's is never used.
bool MayUseSocket(const QString& path) {
    struct stat info {};
    // Only a path that does not exist counts as free; any other failure refuses it. lstat does not
    // follow links, so a symbolic link fails the socket test below even when it points to a
    // socket.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return errno == ENOENT;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

// The size goes first as four big-endian bytes, because a local socket is a byte stream that keeps
// no message boundaries.
QByteArray Framed(const QByteArray& payload) {
    QByteArray framed;
    QDataStream stream(&framed, QIODevice::WriteOnly);
    stream << quint32(payload.size());
    return framed + payload;
}

}  // namespace

QString InstanceSocketName(uid_t user, const QString& platform, const QString& display) {
    QString screenless = display;
    if (screenless.endsWith(".0")) screenless.chop(2);
    // The two texts go in through one arg call, which replaces both markers in a single pass;
    // chained calls could take a "%2F" from the escaped platform for the marker %2. User 1000 on
    // xcb with ":0.0" gives "vellamora-1000-xcb-:0".
    QString name =
        QStringLiteral("vellamora-%1-%2-%3").arg(user).arg(Escaped(platform), Escaped(screenless));
    if (name.size() <= kMaxNameLength) return name;
    // The hash covers the whole long name, so platform and display still tell sockets apart. Its
    // 40 hex digits keep the name short: 55 characters for user 1000.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("vellamora-%1-%2").arg(user).arg(QString::fromLatin1(hash.toHex()));
}

QString InstanceFolder(uid_t user, const QString& runtimeDir, const QString& tempDir) {
    QString folder = QDir::isAbsolutePath(runtimeDir)
                         ? runtimeDir + "/vellamora"
                         : tempDir + QStringLiteral("/vellamora-%1").arg(user);
    // The result of mkdir is not looked at because the folder usually exists already; the checks
    // below decide on what is really there. With lstat a symbolic link in its place is refused,
    // and any group or other permission is too: 0750 & 077 leaves 050.
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return QString();
    if (info.st_uid != user || (info.st_mode & 077) != 0) return QString();
    return folder;
}

// The stream version is fixed so that two starts built with different Qt 6 releases still read
// each other's bytes; DecodeHandedOverLine must use the same version and field order.
QByteArray EncodeHandedOverLine(const HandedOverLine& line) {
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << kMagic << line.workingFolder << line.arguments;
    return message;
}

bool DecodeHandedOverLine(const QByteArray& message, HandedOverLine* line) {
    QDataStream stream(message);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    HandedOverLine read;
    stream >> magic >> read.workingFolder >> read.arguments;
    // Bytes left over are refused as well as missing ones. `*line` is written only after this
    // check, so a failed decode leaves the caller's value as it was.
    if (stream.status() != QDataStream::Ok || magic != kMagic || !stream.atEnd()) return false;
    *line = read;
    return true;
}

SingleInstance::SingleInstance() : SingleInstance(ConnectedSocketPath()) {}

SingleInstance::SingleInstance(QString socketPath) : socketPath_(std::move(socketPath)) {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) Receive(socket);
    });
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock, so that the next program finds none.
    server_.close();
    if (lock_ >= 0) ::close(lock_);
}

SingleInstance::Role SingleInstance::Claim(const QStringList& arguments) {
    if (socketPath_.isEmpty()) return Role::Alone;
    const QByteArray lockPath = QFile::encodeName(socketPath_ + ".lock");
    // The descriptor stays open for the object's life, since closing it gives up the lock.
    // O_CLOEXEC keeps programs executed from here from inheriting it and holding the lock after
    // this one has ended.
    lock_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0) return Role::Alone;
    // The kernel drops the lock of a program that ends in any way: whoever
    // holds it is the running program, and a socket found without it is stale.
    if (::flock(lock_, LOCK_EX | LOCK_NB) == 0) return Listen() ? Role::First : Role::Alone;
    ::close(lock_);
    lock_ = -1;
    return HandOver(arguments) ? Role::HandedOver : Role::Unanswered;
}

// First and Alone both return nothing, which tells the caller to carry on starting; only a
// handed-over line or a silent running program yields an exit status.
std::optional<int> SingleInstance::EndIfRunning(const QStringList& arguments,
                                                const QString& programName) {
    const Role role = Claim(arguments);
    if (role == Role::HandedOver) return 0;
    if (role != Role::Unanswered) return std::nullopt;
    std::fprintf(stderr, "%s: il programma già avviato non risponde\n",
                 programName.toLocal8Bit().constData());
    return 1;
}

// Must be called with the lock held: removeServer deletes whatever socket is at the path, which
// without the lock could be the one a running program listens on.
bool SingleInstance::Listen() {
    if (!MayUseSocket(socketPath_)) return false;
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(socketPath_);
}

// The running program takes the lock before it listens, so a connection may fail at first;
// attempts of up to 500 ms with 100 ms pauses go on until the 10 s deadline. Once connected there
// is no second attempt, since a line sent again could be carried out twice.
bool SingleInstance::HandOver(const QStringList& arguments) {
    const QByteArray message = Framed(EncodeHandedOverLine({QDir::currentPath(), arguments}));
    const QDeadlineTimer deadline(kHandOverMs);
    while (!deadline.hasExpired()) {
        if (!MayUseSocket(socketPath_)) return false;
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(500)) {
            socket.write(message);
            if (!socket.waitForBytesWritten(kAnswerMs)) return false;
            return socket.waitForReadyRead(kAnswerMs) && socket.read(1) == QByteArray(1, kTaken);
        }
        QThread::msleep(100);
    }
    return false;
}

// The data may arrive in pieces, so each readyRead appends to a buffer shared with the lambda and
// parses it again from the start. A 100-byte payload is acted on only when 104 bytes are there. An
// aborted connection sends no answer byte, so the sender's HandOver returns false.
void SingleInstance::Receive(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        QDataStream stream(*buffer);
        quint32 size = 0;
        stream >> size;
        if (stream.status() != QDataStream::Ok) return;
        // Checked as soon as the size is known, so an oversized message is dropped without waiting
        // for its payload to pile up.
        if (size > kMaxMessage) return socket->abort();
        if (buffer->size() < qint64(sizeof size) + size) return;
        HandedOverLine line;
        if (!DecodeHandedOverLine(buffer->mid(sizeof size, size), &line)) return socket->abort();
        socket->write(QByteArray(1, kTaken));
        socket->flush();
        socket->disconnectFromServer();
        // Taken after the answer: what it does may open a dialog of its own.
        QTimer::singleShot(0, this, [this, line] { Deliver(line); });
    });
}

}  // namespace platform

namespace platform {

// The flag is set and the list emptied before the first signal, because a receiver may run an
// event loop of its own: a line arriving meanwhile is signalled at once, and a nested call finds
// nothing left to signal twice.
void SingleInstance::StartDelivering() {
    delivering_ = true;
    std::vector<HandedOverLine> kept;
    kept.swap(kept_);
    for (const HandedOverLine& line : kept) Deliver(line);
}

// Reached from Receive through a zero timer and from StartDelivering; until the latter has run,
// lines queue up in order of arrival.
void SingleInstance::Deliver(const HandedOverLine& line) {
    if (delivering_)
        emit commandLineHandedOver(line);
    else
        kept_.push_back(line);
}

}  // namespace platform
