#pragma once
// A list of images shown at 16 x 16 (logical pixels) picked by index: the
// desktop theme's icon where it has one, the program's own picture otherwise
// (an icon file holding it at the sizes device pixel ratios ask for, so that
// none is scaled up).

#include <QIcon>
#include <QString>
#include <vector>

namespace platform {

struct ImageListEntry {
    const char* themeName;  // a freedesktop icon name, or nullptr
    QString resource;       // the program's own picture
};

class ImageList {
public:
    explicit ImageList(std::vector<ImageListEntry> entries) : entries_(std::move(entries)) {}
    int Count() const { return int(entries_.size()); }
    QIcon Icon(int index) const;

private:
    std::vector<ImageListEntry> entries_;
};

}  // namespace platform
