// The context menu: where it opens, who opens it, and its own look.

#include "platform/components/PopupMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using platform::PopupMenu;

namespace {

// Three items are enough for the look test to highlight one and leave another unselected in the
// same picture.
void AddItems(QMenu& menu) {
    for (const char* caption : {"Mostra Designer", "Nascondi nella Tray", "Edita Immagine"})
        menu.addAction(caption);
}

// The picture is grabbed while the menu is open, with `selected` highlighted first, or no item
// chosen by the helper when it is nullptr. Closing before the return lets a test switch the look
// and open the same menu again.
QImage Opened(PopupMenu& menu, QAction* selected) {
    menu.Popup(100, 100);
    if (selected) menu.setActiveAction(selected);
    QImage image = menu.grab().toImage();
    menu.close();
    return image;
}

// The item's middle row, a little inside its left edge.
QColor GutterColour(const QImage& image, const QMenu& menu, QAction* item) {
    const QRect rect = menu.actionGeometry(item);
    return image.pixelColor(rect.left() + 4, rect.center().y());
}

// Samples the same middle row as GutterColour, but four pixels inside the right edge, so the two
// probes together tell a separate gutter from a bar that runs across the whole item.
QColor TextAreaColour(const QImage& image, const QMenu& menu, QAction* item) {
    const QRect rect = menu.actionGeometry(item);
    return image.pixelColor(rect.right() - 4, rect.center().y());
}

}  // namespace

TEST(PopupMenu, OpensWithItsCornerAtThePosition) {
    PopupMenu menu;
    AddItems(menu);
    menu.Popup(120, 70);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), QPoint(120, 70));
    menu.close();
}

TEST(PopupMenu, OwnerDrawnItemsWearTheProgramsLook) {
    PopupMenu menu;
    AddItems(menu);
    QAction* first = menu.actions()[0];
    QAction* second = menu.actions()[1];
    // Taken before owner drawing is switched on, as the baseline: the check on it below shows that
    // the gutter colour comes from SetOwnerDraw and not from the desktop's style.
    const QImage desktopLook = Opened(menu, second);

    menu.SetOwnerDraw(true);
    EXPECT_TRUE(menu.OwnerDraw());
    const QImage ownLook = Opened(menu, second);
    ownLook.save(QDir::temp().filePath("vellamora-popupmenu.png"));
    EXPECT_EQ(GutterColour(ownLook, menu, first), QColor(221, 230, 245));
    EXPECT_EQ(TextAreaColour(ownLook, menu, first), QColor(Qt::white));
    // A selected item has one colour at both probes, so the highlight covers the gutter too, while
    // the unselected one keeps a tinted gutter beside white.
    EXPECT_EQ(GutterColour(ownLook, menu, second), QColor(31, 79, 168));
    EXPECT_EQ(TextAreaColour(ownLook, menu, second), QColor(31, 79, 168));
    EXPECT_GE(menu.actionGeometry(first).height(), 22);

    EXPECT_NE(GutterColour(desktopLook, menu, first), QColor(221, 230, 245));
    menu.SetOwnerDraw(false);
    EXPECT_NE(GutterColour(Opened(menu, nullptr), menu, first), QColor(221, 230, 245));
}

TEST(PopupMenu, ARightClickInTheWindowOrAPlainChildOpensItThere) {
    QWidget window;
    window.setGeometry(50, 60, 300, 200);
    auto* label = new QLabel("Immagine Sfondo", &window);
    label->setGeometry(10, 10, 100, 20);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(10, 40, 100, 20);
    PopupMenu menu;
    AddItems(menu);
    platform::AssignPopupMenu(&window, &menu);
    window.show();

    struct Case {
        QWidget* target;
        bool opens;
    };
    // The edit box has a context menu of its own, which must win over the window's. The label has
    // none for plain text, so the click on it counts as one on the window.
    for (const Case& c : {Case{&window, true}, Case{label, true}, Case{edit, false}}) {
        // Menus open in screen coordinates. With the window's contents at (50, 60), the label's
        // point is (50 + 10 + 5, 60 + 10 + 5) = (65, 75).
        const QPoint global = c.target->mapToGlobal(QPoint(5, 5));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), global);
        QApplication::sendEvent(c.target, &event);
        EXPECT_EQ(menu.isVisible(), c.opens) << c.target->metaObject()->className();
        if (c.opens) {
            EXPECT_EQ(menu.pos(), global);
        }
        menu.close();
        // A popup left open would still be the active one when the next case runs or the window is
        // destroyed.
        if (QWidget* own = QApplication::activePopupWidget()) own->close();  // the edit box's menu
    }
}
