#pragma once
// The picture loader: picks the decoder by the file name's extension.

#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

struct Picture {
    QImage image;  // the pixels; may be smaller than size when decoded scaled down
    QSize size;    // the picture's own size, as placement sees it
    bool isNull() const { return image.isNull(); }
};

// The text after the last "." of the file name, without the dot.
QString PictureExtension(const QString& path);

// Loads the picture; maxDisplay is the largest size, in device pixels, at
// which it can be shown (empty: its own size). Throws platform::Error.
Picture LoadPicture(const QString& path, const QSize& maxDisplay = QSize());

} // namespace platform
