#pragma once
// A context menu that a window pops up on a right click, or that the program
// pops up itself at a screen position. When owner-drawn, the program paints
// its items in its own look instead of the desktop style's.

#include <QMenu>

class QProxyStyle;

namespace platform {

class PopupMenu : public QMenu {
    Q_OBJECT

public:
    explicit PopupMenu(QWidget* parent = nullptr);

    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool ownerDraw);

    // Opens with its top-left corner at the screen position (moved only as
    // far as needed to stay on the screen) and returns at once.
    void Popup(int x, int y);

private:
    bool ownerDraw_ = false;
    QProxyStyle* ownLook_ = nullptr;
};

// Makes a right click in the window, or in a child that has no menu of its
// own, pop up the menu at the cursor.
void AssignPopupMenu(QWidget* window, PopupMenu* menu);
// The menu assigned to the window, or nullptr.
PopupMenu* AssignedPopupMenu(const QWidget* window);

}  // namespace platform
