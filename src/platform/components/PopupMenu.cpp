/*
 * Gives a context menu a look of its own on request and opens it on a right click in a window. The
 * look is a proxy style that takes over the measuring and painting of the items and of the menu's
 * background and frame, and passes the rest to the base style. SetOwnerDraw switches it on and off
 * for one menu. AssignPopupMenu ties a menu to a window through a dynamic property, from which
 * AssignedPopupMenu reads it back.
 */
#include "PopupMenu.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace platform {

namespace {

const QColor kPaper(255, 255, 255);
const QColor kGutter(221, 230, 245);
const QColor kSelection(31, 79, 168);
const QColor kInk(0, 0, 0);
const QColor kSelectedInk(255, 255, 255);
// MeasureItem and DrawItem share these widths, so a change here moves both: the text starts 24 + 8
// = 32 pixels from the item's left edge.
constexpr int kGutterWidth = 24;
constexpr int kTextGap = 8;
constexpr int kRightMargin = 24;
constexpr int kVerticalPadding = 4;
constexpr int kMinimumItemHeight = 22;

// The items' look, in the way an owner-drawn menu measures and draws them.
class OwnMenuLook : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        DrawItem(*item, painter);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, kPaper);
        } else if (element == PE_FrameMenu) {
            painter->save();
            painter->setPen(kSelection);
            // A one-pixel pen draws the right and bottom edges one pixel past the rectangle, so it
            // shrinks by one to keep the frame inside.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
        } else {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Room for the one-pixel frame; with no margins the items' gutter and selection reach
        // right up to it.
        if (metric == PM_MenuPanelWidth) return 1;
        if (metric == PM_MenuHMargin || metric == PM_MenuVMargin) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        return MeasureItem(*item);
    }

private:
    static bool IsSeparator(const QStyleOptionMenuItem& item) {
        return item.menuItemType == QStyleOptionMenuItem::Separator;
    }

    static QSize MeasureItem(const QStyleOptionMenuItem& item) {
        if (IsSeparator(item)) return {kGutterWidth, 7};
        // The mnemonic flag keeps the "&" out of the width, as in drawing. A text of 60 by 16
        // pixels gives 24 + 8 + 60 + 24 = 116 wide and max(22, 16 + 8) = 24 high.
        const QSize text = item.fontMetrics.size(Qt::TextShowMnemonic, item.text);
        return {kGutterWidth + kTextGap + text.width() + kRightMargin,
                std::max(kMinimumItemHeight, text.height() + 2 * kVerticalPadding)};
    }

    static void DrawItem(const QStyleOptionMenuItem& item, QPainter* painter) {
        const QRect all = item.rect;
        // A disabled item under the pointer keeps the plain look.
        const bool selected = (item.state & State_Selected) && (item.state & State_Enabled);
        painter->save();
        painter->fillRect(all, selected ? kSelection : kPaper);
        if (!selected)
            painter->fillRect(QRect(all.left(), all.top(), kGutterWidth, all.height()), kGutter);
        if (IsSeparator(item)) {
            painter->setPen(kGutter);
            painter->drawLine(all.left() + kGutterWidth, all.center().y(), all.right(),
                              all.center().y());
        } else {
            painter->setPen(selected ? kSelectedInk : kInk);
            painter->setFont(item.font);
            const QRect text = all.adjusted(kGutterWidth + kTextGap, 0, 0, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              item.text);
        }
        painter->restore();
    }
};

}  // namespace

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent) {}

void PopupMenu::SetOwnerDraw(bool ownerDraw) {
    if (ownerDraw == ownerDraw_) return;
    ownerDraw_ = ownerDraw;
    if (ownerDraw && !ownLook_) {
        // Made at the first use and kept for later switches. The menu owns it as a child, since
        // setStyle takes no ownership.
        ownLook_ = new OwnMenuLook;
        ownLook_->setParent(this);
    }
    // A null style puts the menu back on the application's style.
    setStyle(ownerDraw ? ownLook_ : nullptr);
}

void PopupMenu::Popup(int x, int y) { popup(QPoint(x, y)); }

namespace {
constexpr char kAssignedMenu[] = "platform.popupMenu";
}  // namespace

void AssignPopupMenu(QWidget* window, PopupMenu* menu) {
    window->setProperty(kAssignedMenu, QVariant::fromValue<QObject*>(menu));
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context, so the connection ends with it. The position comes in
    // the window's coordinates, while popup wants the screen's.
    QObject::connect(window, &QWidget::customContextMenuRequested, menu,
                     [window, menu](const QPoint& at) { menu->popup(window->mapToGlobal(at)); });
}

PopupMenu* AssignedPopupMenu(const QWidget* window) {
    return qobject_cast<PopupMenu*>(window->property(kAssignedMenu).value<QObject*>());
}

}  // namespace platform
