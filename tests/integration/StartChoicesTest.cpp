// A composition given at start: the designer's controls set as if the user
// had set them, and --show starting straight into the desk screen.

#include "AppFixture.h"
#include "platform/app/StartComposition.h"
#include "platform/winapi/NotifyIcon.h"

#include <QCheckBox>
#include <QFile>

namespace {

class StartChoices : public StartedWithOptions {
protected:
    // The checks use EXPECT because ASSERT cannot stand in a function that returns a value. The
    // file closes on return, so its bytes are written out before the program starts.
    QString MakeText(const QString& name, const QByteArray& bytes) {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

TEST_F(StartChoices, SetTheControlsAsTheUserWould) {
    MakeText("avviso.txt", "Chiuso\r\nper ferie");
    // Options are keyed without their dashes, and switches take "1" or "0". The text file is given
    // by its bare name and found in the test's folder.
    Start({{"text-file", "avviso.txt"},
           {"fit", "1"},
           {"proportional", "1"},
           {"centre", "1"},
           {"picture", "0"},
           {"background", "#102030"},
           {"font", "DejaVu Serif,30,bold,italic"},
           {"text-colour", "yellow"}});
    EXPECT_TRUE(problems_.isEmpty()) << problems_.join('\n').toStdString();
    EXPECT_EQ(Form1->Memo1->text(), "Chiuso\r\nper ferie");
    EXPECT_TRUE(Form1->CheckBox1->isChecked());
    EXPECT_TRUE(Form1->CheckBox2->isChecked());
    EXPECT_TRUE(Form1->CheckBox3->isChecked());
    EXPECT_FALSE(Form1->CheckBox4->isChecked());
    // "#102030" reads as red 0x10, green 0x20 and blue 0x30.
    EXPECT_EQ(Form2->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(Form2->Label1->font().family(), "DejaVu Serif");
    EXPECT_EQ(Form2->Label1->font().pointSizeF(), 30.0);
    EXPECT_TRUE(Form2->Label1->font().bold() && Form2->Label1->font().italic());
    EXPECT_EQ(Form2->Label1->Color(), QColor(Qt::yellow));
    // Without --show the start is the usual one: the credits, then the designer.
    ASSERT_EQ(messages_.size(), 1u);
    // The count was taken when the notice came up, so zero means that no window was visible before
    // it.
    EXPECT_EQ(messages_[0].visibleWindows, 0);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_FALSE(Form2->isVisible());

    // The dialogs hold the choices: Cancel keeps them, OK starts from them.
    platform::ColorDialog::answer = [](platform::ColorDialog&) { return false; };
    platform::FontDialog::answer = [](platform::FontDialog&) { return false; };
    Form1->BitBtn4->click();
    Form1->BitBtn5->click();
    EXPECT_EQ(Form2->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(Form2->Label1->Color(), QColor(Qt::yellow));
    EXPECT_EQ(Form1->FontDialog1.Font().family(), "DejaVu Serif");
    EXPECT_EQ(Form1->ColorDialog1.Color(), QColor(0x10, 0x20, 0x30));

    // A composition is then the designer's own: centred, no picture.
    Form1->BitBtn1->click();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form2->Image1->isVisible());
    EXPECT_EQ(Form2->Label1->caption(), "Chiuso\r\nper ferie");
    // The exact position depends on the label's size in the 30 point font and on the size of the
    // desk screen, so a change to either moves it.
    EXPECT_EQ(Form2->Label1->pos(), QPoint(435, 320));
}

TEST_F(StartChoices, AWrongValueIsSaidAndTheRestApplies) {
    // Three of the six are refused: "rosso" as a colour, a font given by its family alone, and a
    // screen that is not there. The text, the text colour and the fit still apply.
    Start({{"background", "rosso"},
           {"font", "Arial"},
           {"text", "Oggi\\nchiuso"},
           {"text-colour", "#00FF00"},
           {"screen", "HDMI-9"},
           {"fit", "1"}});
    ASSERT_EQ(problems_.size(), 3) << problems_.join('\n').toStdString();
    // The background and font problems may come in either order, while the one about the screen
    // comes last.
    EXPECT_TRUE(problems_[0].contains("--background") || problems_[1].contains("--background"));
    EXPECT_TRUE(problems_[2].startsWith("lo schermo \"HDMI-9\" non c'è"));
    EXPECT_EQ(Form1->Memo1->text(), "Oggi\r\nchiuso");
    EXPECT_TRUE(Form1->CheckBox1->isChecked());
    EXPECT_EQ(Form2->Label1->Color(), QColor(0, 255, 0));
    // The font not taken is the dialog's starting one; the colour not taken
    // is the window's own.
    EXPECT_EQ(Form2->Label1->font().family(), Form1->FontDialog1.Font().family());
    EXPECT_NE(Form2->Label1->font().family(), "Arial");
    EXPECT_EQ(Form1->ColorDialog1.Color(), QColor(Qt::black));
    EXPECT_EQ(Form2->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(StartChoices, ATextFileThatCannotBeReadIsSaidAndTheTextStays) {
    Start({{"text-file", "manca.txt"}});
    ASSERT_EQ(problems_.size(), 1);
    // The option held only a bare name, but the report gives the full path in the start's working
    // folder.
    EXPECT_EQ(problems_[0], platform::UnreadableTextFileText(folder_.filePath("manca.txt")));
    EXPECT_EQ(Form1->Memo1->text(), "Testo Scritta......");
}

TEST_F(StartChoices, ShowStartsComposedWithoutTheCreditsTheDesignerMinimisedWithoutATray) {
    const QString red = MakePicture("rosso.png", {40, 30}, Qt::red);
    // The start is built step by step here because the picture's path has to go into Edit1 between
    // creating Form1 and applying the choices. The command line is in place before the forms are
    // created.
    StartCommandLine = {{{"show", "1"}, {"text", "Benvenuti"}, {"fit", "1"}}, folder_.path()};
    // The picture, as the entry puts the one of its command line.
    platform::messageSeam = [this](platform::MessageKind kind, const QString& text) {
        // Each message is stored together with the number of windows visible at that moment, and
        // no box is opened.
        messages_.push_back({kind, text, VisibleTopLevelWindows()});
    };
    app_ = std::make_unique<platform::TApplication>();
    app_->Initialize();
    app_->SetTitle("Vellamora- Tinvarel");
    app_->CreateForm(Form1);
    Form1->Edit1->setText(red);
    app_->CreateForm(Form2);
    // Comes after both forms exist, since the choices reach into the desk screen too, and after
    // Edit1 holds the path, so that the composition finds its picture.
    Form1->ApplyStartChoices();
    app_->ShowMainForm();

    EXPECT_TRUE(messages_.empty()) << "no credits notice";
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(Form2->isMaximized());
    EXPECT_EQ(Form2->Label1->caption(), "Benvenuti");
    EXPECT_TRUE(Form2->Image1->isVisible());
    // The picture is only 40 by 30, so a red pixel ten in from the bottom right corner proves that
    // "fit" stretched it across the desk screen.
    EXPECT_EQ(DeskScreen().pixelColor(Form2->width() - 10, Form2->height() - 10), QColor(Qt::red));
    EXPECT_TRUE(Form1->isMinimized()) << "no notification area: minimised";
    // The logo still shows the credits.
    emit Form1->Image1->clicked();
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(StartChoices, ShowHidesTheDesignerBehindTheIcon) {
    // Makes the program believe there is a notification area, so the designer is hidden
    // altogether; in the test above, without one, it was minimised.
    platform::notificationAreaSeam = [] { return true; };
    Start({{"show", "1"}});
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_TRUE(problems_.isEmpty());
    // The icon's left click brings it back, after its notice.
    platform::TMessage click{WM_MESSAGGIOTRAY, 0, platform::WM_LBUTTONDOWN, 0};
    Form1->MessaggioTray(click);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(StartChoices, FullScreenStartsEveryCompositionFullScreen) {
    // Composing, closing and composing again shows that the option is not used up by the first
    // composition.
    Start({{"full-screen", "1"}});
    Form1->BitBtn1->click();
    EXPECT_TRUE(Form2->isFullScreen());
    Form2->Chiudi1Click();
    Form1->BitBtn1->click();
    EXPECT_TRUE(Form2->isFullScreen());
}

}  // namespace
