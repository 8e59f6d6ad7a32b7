#pragma once
// The designer: the main window where the user prepares the desk screen, and
// the routines that compose it.

#include "platform/app/StartComposition.h"
#include "platform/components/ImageList.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/dialogs/ColorDialog.h"
#include "platform/dialogs/FontDialog.h"
#include "platform/dialogs/OpenDialog.h"
#include "platform/dialogs/SaveDialog.h"
#include "platform/files/FileFollower.h"
#include "platform/pictures/PicturePlacement.h"
#include "platform/winapi/NotifyIcon.h"
#include "platform/winapi/WindowMessage.h"
#include "ui_Unit1.h"

#include <QWidget>

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    TForm1();
    ~TForm1() override;

    platform::OpenDialog OpenDialog1{"*.jpg|*.jpg|*.png|*.png|*.bmp|*.bmp"};
    platform::ColorDialog ColorDialog1;
    platform::FontDialog FontDialog1;
    platform::ImageList ImageList1;
    platform::OpenDialog OpenDialog2{"*.txt|*.txt|*.eti|*.eti"};
    platform::SaveDialog SaveDialog1{".txt|.txt|.eti|.eti"};
    platform::NOTIFYICONDATA DatiTray;

    platform::HWND Handle() { return this; }
    // The notification icon's mouse events, as message WM_MESSAGGIOTRAY.
    void MessaggioTray(platform::TMessage& Msg);

    // The composition given at start, set once the desk screen exists as if
    // the user had set it; with "show" it is composed at once and the
    // designer waits behind the notification icon.
    void ApplyStartChoices();
    // Sets the designer's controls and the desk screen's colour, font and
    // monitor to the choices, as the user would.
    void ApplyChoices(const platform::StartChoices& choices);
    // Whether the program starts straight into the composition (--show).
    bool StartsComposed() const { return startChoices_.show.value_or(false); }
    // While following (--follow, or --show), the files the composition was
    // made from, watched while the desk screen shows: the picture and the
    // text file last opened or saved into the text box.
    void FollowComposition();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void FileListBox1Click();
    void FileListBox1DblClick();
    void FileListBox2Click();
    void FileListBox2DblClick();
    void Image1Click();
    void Mostra1Click();
    void Nascondi1Click();
    void EditaImmagine1Click();
    void Memo1TextFileDrop(const QString& fileName);

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate();
    // What the creation leaves to the event loop's first turn (the credits
    // notice up) or to the designer's show, whichever comes first: the
    // notification icon and, unless the start composes, the decode ahead of
    // the settings' picture.
    void FinishCreation();
    void FormDestroy();
    void HideInTray();
    void SetStartControls(const platform::StartChoices& choices);
    void SetDeskColor(const QColor& color);
    void SetDeskFont(const std::optional<QFont>& font, const std::optional<QColor>& color);
    void LoadStartText(const QString& fileName);
    // Decodes pictures likely to be composed next, in the background, as the
    // choices stand now.
    void DecodeAhead(const QStringList& paths);
    // How the picture is placed, as "Adatta" and "Proporzionale" stand now.
    platform::pictures::Fit ChosenFit() const;
    void SetFollowing(bool following);
    // The text file now in the text box, and its text as it came.
    void RememberTextFile(const QString& fileName);
    void FollowedFileChanged(const QString& path);
    // The text box takes the changed file's text only while it holds the
    // text the file gave (nothing the user typed is replaced), and the desk
    // screen's text then comes from it, as a composition takes it.
    void TakeChangedText();
    void PictureReloadEnded(const QString& path, bool shown);

    platform::StartChoices startChoices_;
    bool following_ = false;
    platform::FileFollower follower_;
    struct TextFileShown {
        QString name;
        QString text;
    } textFile_;
    QString followedPicture_;
    platform::pictures::Fit followedFit_ = platform::pictures::Fit::OwnSize;
    bool created_ = false;  // FinishCreation has run
};

extern TForm1* Form1;

// The composition options of the command line, given before the designer is
// created, and the folder a relative file name on it is taken from.
struct StartOptions {
    platform::DeskValues desk;
    QString folder;
};
extern StartOptions StartCommandLine;

// The message the notification icon sends to the designer.
constexpr platform::UINT WM_MESSAGGIOTRAY = platform::WM_USER + 1;

void CreaDeskScreen();
void CaricaImmagine();
void ImpostaScritta();
QString LeggiIni(const QString& fileName, const QString& section, const QString& key);
void MostraCrediti();
// A later start's command line, handed over to this running program.
void TakeHandedOverLine(const platform::HandedOverLine& handed);
// A later start's picture goes into the path, its folder to the galleries;
// false, and said, when it is neither.
bool TakeHandedOverPath(const QString& given, const QString& workingFolder);
