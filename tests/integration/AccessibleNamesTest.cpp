// What a screen reader reads of the designer: every control that takes the
// focus has a name, the boxes and the galleries after what they hold, and
// naming them shows no hint the design does not show.

#include "AppFixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <ostream>

namespace {

using AccessibleNames = AppFixture;

QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QAccessible::Role AccessibleRole(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->role() : QAccessible::NoRole;
}

struct NamedControl {
    const char* name;
    QWidget* (*control)();
    const char* accessibleName;
    QAccessible::Role role;
};

void PrintTo(const NamedControl& c, std::ostream* os) { *os << c.name; }

class NamedAfterWhatTheyHold : public AppFixture,
                               public testing::WithParamInterface<NamedControl> {};

TEST_P(NamedAfterWhatTheyHold, ReadsItsName) {
    QWidget* control = GetParam().control();
    EXPECT_EQ(AccessibleName(control), QString::fromUtf8(GetParam().accessibleName));
    EXPECT_EQ(AccessibleRole(control), GetParam().role);
    EXPECT_EQ(control->toolTip(), QString());  // the hints the design shows are elsewhere
}

INSTANTIATE_TEST_SUITE_P(
    Designer, NamedAfterWhatTheyHold,
    testing::Values(NamedControl{"Edit1", []() -> QWidget* { return Form1->Edit1; },
                                 "Immagine Sfondo", QAccessible::EditableText},
                    NamedControl{"Memo1", []() -> QWidget* { return Form1->Memo1; }, "Testo",
                                 QAccessible::EditableText},
                    NamedControl{"FileListBox1", []() -> QWidget* { return Form1->FileListBox1; },
                                 "Testi", QAccessible::List},
                    NamedControl{"FileListBox2", []() -> QWidget* { return Form1->FileListBox2; },
                                 "Immagini", QAccessible::List}),
    [](const testing::TestParamInfo<NamedControl>& i) { return i.param.name; });

// The path box names the label beside it, and the text boxes are named, not
// read out by their contents.
TEST_F(AccessibleNames, StayWhenTheTextChanges) {
    Form1->Edit1->setText("/home/anna/mare.jpg");
    Form1->Memo1->setText("uno\r\ndue");
    EXPECT_EQ(AccessibleName(Form1->Edit1), Form1->Label1->text());
    EXPECT_EQ(AccessibleName(Form1->Memo1), "Testo");
}

TEST_F(AccessibleNames, EveryControlThatTakesTheFocusHasOne) {
    Form1->PageControl1->setCurrentIndex(0);
    for (QWidget* widget : Form1->findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(Form1)) continue;
        if (widget->focusProxy()) continue;  // its proxy is what takes the focus
        EXPECT_FALSE(AccessibleName(widget).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

}  // namespace
