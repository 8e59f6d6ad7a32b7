/*
 * Answers cursor position queries through Qt; a null point returns FALSE, untouched.
 */
#include "Cursor.h"

#include <QCursor>

namespace platform {

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    const QPoint position = QCursor::pos();
    *point = {position.x(), position.y()};
    return TRUE;
}

}  // namespace platform
