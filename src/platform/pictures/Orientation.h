#pragma once
// EXIF orientation: reading the tag from a JPEG's APP1 segment and turning
// the stored pixels upright.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

namespace platform::pictures {

// The orientation (1..8) recorded in an APP1 payload that starts with
// "Exif\0\0"; 1 when there is none or the payload is malformed.
int ExifOrientation(const QByteArray& app1);

// Orientations 5..8 store the picture with its axes swapped.
bool SwapsAxes(int orientation);

// The size of the upright picture whose stored size is `stored`.
QSize UprightSize(QSize stored, int orientation);

// The stored pixels turned upright.
QImage ApplyOrientation(const QImage& stored, int orientation);

// The rectangle of the stored picture (of size `stored`) that becomes the
// rectangle `upright` of the upright picture: turning that part of the
// stored pixels upright gives that part of the upright picture.
QRect StoredRect(QRect upright, QSize stored, int orientation);

}  // namespace platform::pictures
