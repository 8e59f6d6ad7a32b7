#pragma once
// One program per user and display: the first start listens on a local
// socket in the user's runtime folder; a later start on the same display
// hands its command line over to it and ends. No session bus is needed (a
// kiosk started from .xinitrc may have none).

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace platform {

// The socket's file name for the user and the display: the display name as
// the platform gives it (":0.0" and ":0" are one display), with every
// character that is not a letter, digit, ".", ":", "_" or "-" written as
// %XX, so that two displays never share a name.
QString InstanceSocketName(uid_t user, const QString& platform, const QString& display);

// The folder of the sockets: "vellamora" in $XDG_RUNTIME_DIR, or
// "vellamora-UID" in the temporary folder without one. Made with mode 0700;
// empty when it is not a folder of the user's own that only they can enter.
QString InstanceFolder(uid_t user, const QString& runtimeDir, const QString& tempDir);

// What a start hands over: its working folder (relative paths are its own)
// and its arguments after the program's name.
struct HandedOverLine {
    QString workingFolder;
    QStringList arguments;
};
QByteArray EncodeHandedOverLine(const HandedOverLine& line);
// False for a message that is not one whole line as encoded above.
bool DecodeHandedOverLine(const QByteArray& message, HandedOverLine* line);

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        First,       // no other program runs here: this one listens from now on
        HandedOver,  // a running program took the command line: end with status 0
        Alone,       // no socket could be had (no private folder): run without one
        Unanswered,  // a program holds the display but does not take the line
    };

    // For the display Qt is connected to, in the user's runtime folder.
    SingleInstance();
    // For a socket path of its own (the tests').
    explicit SingleInstance(QString socketPath);
    ~SingleInstance() override;

    // Becomes the listening program, or hands the line over to it. Of two
    // programs that start at once exactly one listens; a socket left by a
    // program that was killed is taken over.
    Role Claim(const QStringList& arguments);
    // Lines that come before this (while the program is still making its
    // windows, its credits notice open) are kept; from now on they are
    // signalled, the kept ones first.
    void StartDelivering();
    // Claims the display at start: the exit status when this start ends here
    // (0: handed over; 1: the running program did not answer, said in one line).
    std::optional<int> EndIfRunning(const QStringList& arguments, const QString& programName);

signals:
    // A later start's command line, in the running program, once delivering.
    void commandLineHandedOver(const platform::HandedOverLine& line);

private:
    bool Listen();
    bool HandOver(const QStringList& arguments);
    void Receive(class QLocalSocket* socket);

    void Deliver(const HandedOverLine& line);

    QString socketPath_;
    int lock_ = -1;
    bool delivering_ = false;
    std::vector<HandedOverLine> kept_;
    QLocalServer server_;
};

}  // namespace platform
