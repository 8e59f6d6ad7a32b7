#pragma once
// One run of the metafile helper. It is started with fork and exec from
// whichever thread decodes, since the loader's threads have no event loop,
// and waited for with poll() until its budget ends. The metafile's bytes,
// read by the caller, are its standard input (an anonymous file in memory):
// the helper never opens the user's file, so neither the name's bytes nor a
// folder that hangs concern it. Its reply comes through a pipe on its
// standard output; its standard error goes to /dev/null.
//
// The helper runs in a session and process group of its own, all of which
// is killed when the run ends, whatever the helper did; it is held to limits
// on memory, CPU time and file size, holds no descriptor of the program's
// but those three, and may not change files (MetafileSandbox.h).

#include "platform/pictures/Decoded.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace platform::pictures {

struct HelperCall {
    QString program;
    QStringList arguments;
    QByteArray input;  // what the helper reads on its standard input
    int budgetMs = 0;  // for the whole run, from its start
    // Set by whoever no longer wants the picture; null: nobody can.
    std::shared_ptr<std::atomic<bool>> cancel;
};

// Runs the helper and reads its reply (MetafileReply.h): at most maxBytes of
// pixels, for a picture of `size` when it is valid. Throws platform::Error
// when the helper cannot start, replies wrongly, fails, or its time ends.
Decoded RunMetafileHelper(const HelperCall& call, qint64 maxBytes, QSize size);

}  // namespace platform::pictures
