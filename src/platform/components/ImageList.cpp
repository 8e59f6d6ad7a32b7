/*
 * Builds an entry's icon on each request, a null one when out of range.
 */
#include "ImageList.h"

namespace platform {

QIcon ImageList::Icon(int index) const {
    if (index < 0 || index >= Count()) return QIcon();
    const ImageListEntry& entry = entries_[size_t(index)];
    const QIcon own(entry.resource);
    // A name the theme lacks yields own.
    return entry.themeName ? QIcon::fromTheme(entry.themeName, own) : own;
}

}  // namespace platform
