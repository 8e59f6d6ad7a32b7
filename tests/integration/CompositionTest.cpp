/*
 * Drives the designer's controls as a user would and checks the desk screen that results. A test
 * sets the path, the check boxes or the text on Form1 and clicks BitBtn1, which composes Form2;
 * the outcome is read from Form2's widgets or from the pixels of a grab. Dialogs are answered by
 * hooks, which have to be in place before the click that opens the dialog. Form2 keeps its state
 * between clicks, so a second composition in one test starts from the first.
 */
#include "AppFixture.h"

#include <QTest>

using Composition = AppFixture;

namespace {

// QRect's bottom and right are the last row and column inside it, hence the inclusive loops; an
// empty area gives false. The area has to lie within the image, as pixelColor returns an invalid
// colour outside it and that would count as ink.
bool HasInk(const QImage& image, const QRect& area, QColor background) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != background) return true;
    return false;
}

void PickBackground(QColor color) {
    // The colour is captured by value because the hook outlives this call.
    platform::ColorDialog::answer = [color](platform::ColorDialog& dialog) {
        dialog.SetColor(color);
        return true;
    };
    Form1->BitBtn4->click();
}

}  // namespace

TEST_F(Composition, PictureSitsTopLeftAtItsOwnSizeOverTheBackground) {
    PickBackground(Qt::blue);
    Form1->Edit1->setText(MakePicture("red.png", {400, 300}, Qt::red));
    Form1->BitBtn1->click();

    ASSERT_TRUE(Form2->isVisible());
    EXPECT_TRUE(Form2->isMaximized());
    EXPECT_TRUE(Form2->Image1->isVisible());
    const QImage shot = DeskScreen();
    // The picture covers x 0 to 399 and y 0 to 299, so (399, 299) is its last pixel, while 401 and
    // 301 lie just past its right and bottom edges.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(399, 299), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(401, 150), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(200, 301), QColor(Qt::blue));
}

TEST_F(Composition, AdattaAndProporzionaleFitTheViewAtEverySize) {
    Form1->Edit1->setText(MakePicture("wide.png", {400, 300}, Qt::red));
    Form1->CheckBox1->setChecked(true);
    Form1->CheckBox2->setChecked(true);
    Form1->BitBtn1->click();
    const QSize client = Form2->Image1->size();
    const QSize expected =
        QSize(client.width(), int(client.width() / (400.0 / 300.0))).boundedTo(client);
    // The side that runs out first sets the size: a client of 800 by 500 gives min(500, 600) =
    // 500, one of 800 by 700 gives 600.
    EXPECT_EQ(Form2->Image1->TargetRect().size().height(),
              std::min(client.height(), int(client.width() * 0.75)));
    EXPECT_EQ(Form2->Image1->TargetRect().topLeft(), QPoint(0, 0));
    // Only an upper bound, since the picture is narrower than the client when the height is the
    // limit.
    EXPECT_LE(Form2->Image1->TargetRect().width(), expected.width());

    Form2->showNormal();
    Form2->resize(500, 700);
    // Lets the resize be handled before the geometry is read; a width of 500 then goes with a
    // height of 375.
    QTest::qWait(10);
    EXPECT_EQ(Form2->Image1->TargetRect(),
              QRect(0, 0, Form2->Image1->width(), int(Form2->Image1->width() * 0.75)));
    EXPECT_EQ(DeskScreen().pixelColor(Form2->Image1->width() - 2, 10), QColor(Qt::red));
}

TEST_F(Composition, WithoutImmagineTheBackgroundShowsBehindTheText) {
    PickBackground(Qt::green);
    Form1->Edit1->setText(MakePicture("red.png", {400, 300}, Qt::red));
    Form1->BitBtn1->click();  // a picture loaded earlier...
    Form1->CheckBox4->setChecked(false);
    Form1->Memo1->setText("Buongiorno");
    Form1->BitBtn1->click();  // ...is hidden now

    EXPECT_FALSE(Form2->Image1->isVisible());
    EXPECT_EQ(Form2->Label1->caption(), "Buongiorno");
    const QImage shot = DeskScreen();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_TRUE(HasInk(shot, Form2->Label1->geometry(), Qt::green));
}

TEST_F(Composition, BadPicturePathsAreSilentAndTheDeskScreenStillOpens) {
    const QString broken = folder_.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    for (const QString& path : {QString(), QString("mare.gif"), QString("foto.tif"),
                                folder_.filePath("missing.jpg"), broken}) {
        SCOPED_TRACE(path.toStdString());
        messages_.clear();
        // Hidden in each round, so that being visible afterwards proves this click opened it.
        Form2->hide();
        Form1->Edit1->setText(path);
        Form1->BitBtn1->click();
        EXPECT_TRUE(messages_.empty());
        EXPECT_FALSE(Form2->Image1->isVisible());
        EXPECT_TRUE(Form2->isVisible());
        EXPECT_TRUE(Form2->isMaximized());
    }
}

TEST_F(Composition, AFailedLoadKeepsTheFlagsOfTheLastGoodOne) {
    Form1->Edit1->setText(MakePicture("red.png", {40, 30}, Qt::red));
    Form1->CheckBox1->setChecked(true);
    Form1->BitBtn1->click();
    Form1->CheckBox1->setChecked(false);
    Form1->Edit1->setText("nothing.bmp");
    Form1->BitBtn1->click();
    // Still true although CheckBox1 is off by now: the failed load did not take over the new
    // setting.
    EXPECT_TRUE(Form2->Image1->stretch());
    EXPECT_FALSE(Form2->Image1->isVisible());
}

TEST_F(Composition, CentraUsesTheDesignedSizeFirstThenTheMaximisedOne) {
    Form1->CheckBox3->setChecked(true);
    Form1->BitBtn1->click();
    // The point comes from the window's size before it is maximised; 870 by 640, halved, would
    // give it. The label's top left corner goes there, with no allowance for its own size.
    EXPECT_EQ(Form2->Label1->pos(), QPoint(435, 320));

    // Taken between the two clicks, because the second composition works from the size the first
    // one left.
    const QSize outer = Form2->frameGeometry().size();
    Form1->BitBtn1->click();
    EXPECT_EQ(Form2->Label1->pos(), QPoint(outer.width() / 2, outer.height() / 2));

    Form1->CheckBox3->setChecked(false);
    Form1->BitBtn1->click();
    EXPECT_EQ(Form2->Label1->pos(), QPoint(72, 128));
}

TEST_F(Composition, PickedFontAndColourReachTheLabelAtOnce) {
    QFont big("DejaVu Sans");
    big.setPixelSize(40);
    big.setItalic(true);
    // cppcheck-suppress danglingLifetime ; nothing calls the hook after the test body, and
    // TestHooks.cpp resets it after each test
    platform::FontDialog::answer = [&](platform::FontDialog& dialog) {
        dialog.SetFont(big);
        dialog.SetColor(Qt::red);
        return true;
    };
    const QSize before = Form2->Label1->size();
    // No composition follows, so the font and the colour have to reach the label from this click
    // alone.
    Form1->BitBtn5->click();
    EXPECT_EQ(Form2->Label1->font().pixelSize(), 40);
    EXPECT_TRUE(Form2->Label1->font().italic());
    EXPECT_EQ(Form2->Label1->Color(), QColor(Qt::red));
    EXPECT_GT(Form2->Label1->height(), before.height());  // resized to its text
}

TEST_F(Composition, CancelledDialogsChangeNothing) {
    Form1->Edit1->setText("/tmp/mia foto.jpg");
    const QColor background = Form2->palette().color(QPalette::Window);
    const QFont font = Form2->Label1->font();
    platform::OpenDialog::answer = [](platform::OpenDialog&) { return false; };
    platform::ColorDialog::answer = [](platform::ColorDialog&) { return false; };
    platform::FontDialog::answer = [](platform::FontDialog&) { return false; };
    Form1->BitBtn2->click();
    Form1->BitBtn4->click();
    Form1->BitBtn5->click();
    EXPECT_EQ(Form1->Edit1->text(), "/tmp/mia foto.jpg");
    EXPECT_EQ(Form2->palette().color(QPalette::Window), background);
    EXPECT_EQ(Form2->Label1->font(), font);
}

TEST_F(Composition, ThePictureChooserFillsThePathWithoutComposing) {
    QString filter;
    // cppcheck-suppress danglingLifetime ; nothing calls the hook after the test body, and
    // TestHooks.cpp resets it after each test
    platform::OpenDialog::answer = [&](platform::OpenDialog& dialog) {
        filter = dialog.Filter();
        dialog.SetFileName("/home/utente/mare.jpg");
        return true;
    };
    Form1->BitBtn2->click();
    EXPECT_EQ(filter, "*.jpg|*.jpg|*.png|*.png|*.bmp|*.bmp");
    EXPECT_EQ(Form1->Edit1->text(), "/home/utente/mare.jpg");
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Composition, TheTextIsDrawnOverThePicture) {
    Form1->Edit1->setText(MakePicture("red.png", {400, 300}, Qt::red));
    Form1->BitBtn1->click();
    const QImage shot = DeskScreen();
    EXPECT_EQ(Form2->Label1->pos(), QPoint(72, 128));
    EXPECT_TRUE(HasInk(shot, Form2->Label1->geometry(), Qt::red));
}
