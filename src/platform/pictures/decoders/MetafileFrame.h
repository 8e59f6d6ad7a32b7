#pragma once
// The headers of Windows metafiles: enough to recognise one and to know the
// size of its frame at 96 pixels per inch, which is the picture's size.

#include <QByteArray>
#include <QSize>

#include <optional>

namespace platform::pictures {

enum class MetafileKind { Emf, Wmf };

struct MetafileFrame {
    bool known = false;  // false: a WMF without a placeable header
    QSize size;          // at 96 ppi, when known
};

// The frame of an enhanced metafile (EMR_HEADER's rclFrame, in 0.01 mm).
// Empty when the data is not an EMF or its frame is absurd.
std::optional<MetafileFrame> EmfFrame(const QByteArray& data);

// The frame of a Windows metafile: from its placeable header when it has
// one; `known` false for a plain one (its size comes from its records).
// Empty when the data is not a WMF.
std::optional<MetafileFrame> WmfFrame(const QByteArray& data);

std::optional<MetafileFrame> ReadFrame(MetafileKind kind, const QByteArray& data);

}  // namespace platform::pictures
