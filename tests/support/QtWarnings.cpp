/*
 * Sends Qt's messages through one handler, which drops the platform's chatter, prints the rest to
 * stderr and makes anything graver than debug or info fail the running test.
 */
#include "QtWarnings.h"

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

bool IsPlatformChatter(const QString& message) {
    static const QRegularExpression kChatter(
        "This plugin does not support|propagateSizeHints|QStandardPaths: XDG_RUNTIME_DIR|"
        "QPlatformNativeInterface::systemTrayWindowChanged");
    // The match is unanchored, so a phrase counts anywhere in the message.
    return kChatter.match(message).hasMatch();
}

void Handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (IsPlatformChatter(message)) return;
    fprintf(stderr, "Qt: %s\n", qPrintable(message));
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

}  // namespace

void FailTestsOnQtWarnings() { qInstallMessageHandler(Handler); }
