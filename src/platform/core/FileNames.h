#pragma once
// What the system says of a file, asked by the name's own bytes. Qt's file
// classes encode a name as UTF-8, which loses the bytes of a name that is not
// valid UTF-8 (see DecodeFileName): a path that reaches the system goes
// through here instead.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>

namespace platform {

// What stat() tells of a path, links followed; all false when it is not there.
struct FileFacts {
    bool exists = false;
    bool isFile = false;  // a regular file
    bool isFolder = false;
    qint64 size = 0;
    qint64 modifiedMs = 0;  // since the epoch
};

FileFacts FactsOf(const QString& path);

// Whether the folder can be listed and entered.
bool CanListAndEnter(const QString& folder);

// The path made absolute against the working folder and cleaned ("a/../b"
// is "b"), by text alone: nothing is asked of the system but the folder.
QString AbsoluteFileName(const QString& path);
// The folder part of AbsoluteFileName.
QString AbsoluteFolderOf(const QString& path);

// Enters the folder; false when it cannot be entered.
bool EnterFolderByName(const QString& folder);

// A file: URL that names the path's own bytes (%E8 for a lone byte 0xE8).
QUrl FileUrlOf(const QString& path);

// Whether Qt's own file classes (its file system watcher) can name the path
// to the system: they take a name as UTF-8, which one with escaped bytes is not.
bool QtCanName(const QString& path);

}  // namespace platform
