#pragma once
// Files dropped from a file manager or a desktop: what a drag carries.

#include <QString>
#include <functional>

class QWidget;

class QMimeData;

namespace platform {

// The local file the drag carries (the first, when it carries several), or
// the empty string when it carries none.
QString DroppedFile(const QMimeData* data);

// Whether the drag carries a picture of the loader's table, or a text file
// ("*.txt", "*.eti").
bool DropsPicture(const QMimeData* data);
bool DropsTextFile(const QMimeData* data);

// Takes a picture dropped anywhere on the window, its text boxes included
// (which would take the file's name as text), and hands its path to `take`.
void AcceptPictureDrops(QWidget* window, std::function<void(const QString& path)> take);

}  // namespace platform
