#pragma once
// Windows icons: the largest of the sizes an icon holds. Each decoder throws
// platform::Error when it cannot make a picture of what it is given.

#include "platform/pictures/Decoded.h"

#include <QByteArray>
#include <QString>

namespace platform::pictures {

Decoded DecodeIco(const QString& path, const DecodeRequest& request);
// The same over bytes already in memory.
Decoded DecodeIcoData(const QByteArray& data, const DecodeRequest& request);

}  // namespace platform::pictures
