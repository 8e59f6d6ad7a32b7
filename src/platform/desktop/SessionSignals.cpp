#include "SessionSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kRepeatMs = 50;

// The handler may only write: the loop reads the signal's number from here.
std::array<int, 2> signalPipe{-1, -1};

void OnSignal(int number) {
    const auto byte = static_cast<unsigned char>(number);
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;  // a full pipe already holds a signal to end by
}

// A loop that is not running yet (a message shown before the program's own
// loop starts, in a loop of its own) would miss a single request: it is
// repeated until the program ends.
void QuitWithSignal() {
    unsigned char number = 0;
    if (::read(signalPipe[0], &number, 1) != 1) return;
    const int status = 128 + number;
    auto* again = new QTimer(QCoreApplication::instance());
    QObject::connect(again, &QTimer::timeout, [status] { QCoreApplication::exit(status); });
    again->start(kRepeatMs);
    QCoreApplication::exit(status);
}

}  // namespace

void EndThroughLoopOnSignals() {
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { QuitWithSignal(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

}  // namespace platform
