/*
 * Checks the state in which the program comes up: the credits notice before any window, the
 * designed values, hints, positions and tab order of the controls, the logo, and whether the
 * captions fit in the font really used. The tests named StartUp run on AppFixture, which has
 * started the program and gathered its messages in messages_ before a test body begins, so they
 * read Form1 and Form2 directly. A test that looks for a new message clears that list first. The
 * message box test stands apart: it makes its own application object and answers the real box from
 * a timer.
 */
#include "AppFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

using platform::MessageKind;

namespace {

// Compared character for character, so the CR LF line ends and the trailing spaces are part of
// what is expected.
const char* const kCredits = "Prodotto sviluppato da: Ottavio Inventato\r\n"
                             "per conto della Tinvarel\r\n"
                             "Via dei Sogni 0\r\n"
                             "00000 Borgo Immaginario (ZZ) Tel 000 0000000-000 0000001 \r\n"
                             "@-mail: vellamora@example.org ";

}  // namespace

using StartUp = AppFixture;

TEST_F(StartUp, CreditsComeFirstBeforeAnyWindowIsVisible) {
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, MessageKind::Message);
    EXPECT_EQ(messages_[0].text, kCredits);
    // Recorded when the notice came up, unlike the visibility checks below, which look at the
    // state after start-up.
    EXPECT_EQ(messages_[0].visibleWindows, 0);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(app_->MainForm(), Form1);
}

TEST_F(StartUp, DesignerChoicesStartAsDesigned) {
    EXPECT_EQ(Form1->Edit1->text(), "");  // no settings file beside the tests
    EXPECT_TRUE(Form1->CheckBox4->isChecked());
    EXPECT_FALSE(Form1->CheckBox1->isChecked());
    EXPECT_FALSE(Form1->CheckBox2->isChecked());
    EXPECT_FALSE(Form1->CheckBox3->isChecked());
    EXPECT_EQ(Form1->Memo1->text(), "Testo Scritta......");
    EXPECT_EQ(Form1->PageControl1->currentIndex(), 0);
    // The desk screen's label keeps this placeholder until a composition replaces it with the
    // memo's text.
    EXPECT_EQ(Form2->Label1->caption(), "...");
    EXPECT_EQ(Form2->windowTitle(), "Desk");
}

TEST_F(StartUp, OnlyTheHintsSwitchedOnAreTooltips) {
    EXPECT_EQ(Form1->BitBtn2->toolTip(), "Apri Galleria");
    EXPECT_EQ(Form1->BitBtn5->toolTip(), "Gestisci font e colore  Scritta");
    EXPECT_EQ(Form1->BitBtn3->toolTip(), "");
    EXPECT_EQ(Form1->BitBtn6->toolTip(), "");
    // A hint that is not switched on stays in the "hint" property, so its text is kept although no
    // tooltip shows it.
    EXPECT_EQ(Form1->BitBtn3->property("hint").toString(), "Salva File eti");
    EXPECT_EQ(Form1->BitBtn6->property("hint").toString(), "Apri file eit o txt testi");
    // The glyph-only buttons are named for a screen reader by their hints.
    EXPECT_EQ(Form1->BitBtn3->accessibleName(), "Salva File eti");
    EXPECT_EQ(Form1->BitBtn6->accessibleName(), "Apri file eit o txt testi");
}

TEST_F(StartUp, ControlsSitWhereDesignedInTabOrder) {
    EXPECT_EQ(Form1->BitBtn1->geometry(), QRect(16, 312, 409, 41));
    EXPECT_EQ(Form1->Edit1->geometry(), QRect(16, 56, 369, 21));
    EXPECT_EQ(Form1->PageControl1->geometry(), QRect(448, 8, 281, 345));
    // The list is the expected tab order; each control is compared with the one after it, and the
    // step from the last back to the first is not checked.
    const QList<QWidget*> order = {
        Form1->BitBtn1, Form1->Memo1,     Form1->Edit1,       Form1->BitBtn2,   Form1->BitBtn4,
        Form1->BitBtn5, Form1->CheckBox1, Form1->CheckBox2,   Form1->CheckBox3, Form1->CheckBox4,
        Form1->BitBtn3, Form1->BitBtn6,   Form1->PageControl1};
    // The chain also runs through the controls' inner parts (a memo's viewport).
    for (int i = 0; i + 1 < order.size(); ++i) {
        // The focus chain is a ring. Widgets outside the list are skipped, and coming back to the
        // starting control ends the search, so a control missing from the chain gives a failed
        // comparison and not an endless loop.
        QWidget* next = order[i]->nextInFocusChain();
        while (!order.contains(next) && next != order[i]) next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

// The logo is one of the program's compiled-in pictures, drawn at its own
// size where it was designed.
TEST_F(StartUp, TheLogoIsDrawnAtItsOwnSize) {
    const platform::pictures::Decoded& logo = Form1->Image1->GetPicture();
    ASSERT_FALSE(logo.IsNull());
    EXPECT_EQ(logo.size, QSize(50, 25));
    // grab() renders the widget itself, so this checks what is painted and not just that a picture
    // was loaded.
    const QImage drawn = Form1->Image1->grab().toImage();
    int ink = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 49; ++x)
            ink += drawn.pixelColor(x, y) != Form1->palette().color(QPalette::Window) ? 1 : 0;
    // The loops cover 49 by 25, that is 1225 pixels; half of that rounds down to 612, so at least
    // 613 must differ from the window's background.
    EXPECT_GT(ink, 49 * 25 / 2);
}

TEST_F(StartUp, TheLogoShowsTheCreditsAgain) {
    messages_.clear();
    emit Form1->Image1->clicked();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, kCredits);
}

// The real box, answered through the modal widget: captioned with the
// title, no icon, a single "OK".
TEST(MessageBoxTest, IsCaptionedWithTheTitleWithoutIconAndOneButton) {
    platform::TApplication app;
    app.SetTitle("Vellamora- Tinvarel");
    QString caption;
    // The starting values of the results differ from the expected ones, so the checks below pass
    // only if the timer really found the box.
    int buttons = -1;
    QMessageBox::Icon icon = QMessageBox::Critical;
    // Queued before the box opens because ShowMessage() does not return until it is answered; the
    // timer then fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        buttons = int(box->buttons().size());
        icon = box->icon();
        // Closes the box, which lets ShowMessage() return and the test go on to its checks.
        box->accept();
    });
    platform::ShowMessage("Lancio il programma...");
    EXPECT_EQ(caption, "Vellamora- Tinvarel");
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
}

// The forms are designed for "MS Sans Serif" at 8 points; its stand-in must
// leave every caption whole in its fixed-size control.
TEST_F(StartUp, EveryCaptionFitsItsControl) {
    // QFontInfo tells which font is really in use, whereas the font object would only repeat the
    // family asked for.
    EXPECT_EQ(QFontInfo(Form1->font()).family(), "Liberation Sans");
    for (QCheckBox* box : Form1->findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        QStyleOptionButton option;
        // The style needs the box's own state and text to work out its parts. The contents
        // rectangle leaves out the tick mark, so it is the room that remains for the caption.
        option.initFrom(box);
        option.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), room.width());
        EXPECT_LE(box->fontMetrics().height(), box->height());
    }
    for (QPushButton* button : Form1->findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        // A glyph takes its own width plus a gap of 4, and the check below adds 8 for the edges:
        // with a glyph 16 wide, the caption must fit in the button's width less 28.
        const int glyph = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        EXPECT_LE(text + glyph + 8, button->width());
    }
    EXPECT_LE(Form1->Label1->fontMetrics().horizontalAdvance(Form1->Label1->text()),
              Form1->Label1->width());
}
