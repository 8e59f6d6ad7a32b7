#include "Unit1.h"

#include "Unit2.h"
#include "platform/app/Application.h"
#include "platform/app/CommandLine.h"
#include "platform/app/MessageBox.h"
#include "platform/app/SystemColors.h"
#include "platform/app/TopLevelWindow.h"
#include "platform/components/FileDrop.h"
#include "platform/core/Guard.h"
#include "platform/core/TextCodec.h"
#include "platform/desktop/AwakeWhileShown.h"
#include "platform/files/IniFile.h"
#include "platform/files/Settings.h"
#include "platform/files/TextFile.h"
#include "platform/winapi/Cursor.h"
#include "platform/winapi/Foreground.h"
#include "platform/winapi/ShellExecute.h"
#include "platform/winapi/StrPLCopy.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <utility>

TForm1* Form1 = nullptr;
StartOptions StartCommandLine;

using namespace platform;

namespace {

QFont DesignFont() {
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    return font;
}

std::vector<platform::ImageListEntry> ImageListPictures() {
    return {{"preferences-desktop", ":/imagelist/0.ico"},
            {"window-close", ":/imagelist/1.ico"},
            {"application-exit", ":/imagelist/2.ico"},
            {"text-x-generic", ":/imagelist/3.ico"},
            {"image-x-generic", ":/imagelist/4.ico"}};
}

}  // namespace

TForm1::TForm1()
    : FontDialog1(DesignFont(), platform::SystemColor(platform::clWindowText)),
      ImageList1(ImageListPictures()) {
    {
        // The galleries read the folder once the credits notice shows: a large
        // one does not hold the start.
        const platform::FileListBox::DeferredReadings deferred;
        setupUi(this);
    }
    Label1->adjustSize();  // a label takes the size of its caption in the font at hand
    platform::SetWindowColor(this, platform::SystemColor(platform::clBtnHighlight));
    move(192, 124);
    // A picture dropped anywhere goes into the path; a text file on the text
    // box loads into it.
    platform::AcceptPictureDrops(this, [this](const QString& path) { Edit1->setText(path); });
    connect(Memo1, &platform::Memo::textFileDropped, this, &TForm1::Memo1TextFileDrop);
    connect(&follower_, &platform::FileFollower::fileChanged, this, &TForm1::FollowedFileChanged);
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormCreate() {
    PopupMenu1->SetOwnerDraw(true);
    AssignPopupMenu(this, PopupMenu1);
    DatiTray.cbSize = NOTIFYICONDATA_SIZE;
    DatiTray.hWnd = Handle();
    DatiTray.uID = 0;
    DatiTray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    DatiTray.uCallbackMessage = WM_MESSAGGIOTRAY;
    DatiTray.hIcon = QIcon(":/MAINICON.png");
    StrPLCopy(DatiTray.szTip, Application->Title(), sizeof DatiTray.szTip - 1);
    const QString settingsFile =
        platform::FindSettingsFile(QCoreApplication::applicationFilePath());
    const platform::Settings settings = platform::ReadSettings(
        [&settingsFile](const QString& section, const QString& key) {
            return LeggiIni(settingsFile, section, key);
        },
        platform::DeskKeys());
    Edit1->setText(settings.desktop);
    startChoices_ =
        platform::ReadStartChoices(settings.desk, QFileInfo(settingsFile).absolutePath(),
                                   StartCommandLine.desk, StartCommandLine.folder);
    // Nothing that can wait holds the credits notice: the rest starts on the
    // loop's first turn, while the notice is up.
    QTimer::singleShot(0, this, &TForm1::FinishCreation);
    if (!StartsComposed()) MostraCrediti();
}

void TForm1::FinishCreation() {
    if (std::exchange(created_, true)) return;
    Shell_NotifyIconA(NIM_ADD, &DatiTray);
    // The default picture is the likely first composition: decoded while the
    // credits are read. Composed at start, it is decoding already, perhaps for
    // another monitor than the designer's.
    if (!StartsComposed()) DecodeAhead({Edit1->text()});
}

void TForm1::ApplyStartChoices() {
    // The composition's files are followed while the desk screen shows.
    follower_.StopWhenHidden(Form2);
    connect(Form2->Image1, &platform::PictureView::reloadEnded, this, &TForm1::PictureReloadEnded);
    ApplyChoices(startChoices_);
    if (!StartsComposed()) return;
    // Watched unattended: the screen stays awake whenever the desk screen shows.
    platform::KeepAwakeWhileShown(Form2, true);
    CreaDeskScreen();
    FinishCreation();  // the icon, once the composition is under way
    Application->SetShowMainForm(false);
    HideInTray();
}

void TForm1::ApplyChoices(const platform::StartChoices& choices) {
    for (const QString& problem : choices.problems) platform::ReportStartProblem(problem);
    SetStartControls(choices);
    // Following is on with --show unless it is switched off.
    if (const std::optional<bool> follow = choices.follow ? choices.follow : choices.show)
        SetFollowing(*follow);
    if (choices.background) SetDeskColor(*choices.background);
    if (choices.font || choices.textColour) SetDeskFont(choices.font, choices.textColour);
    if (!choices.screen && !choices.fullScreen) return;  // the monitor as it was
    if (!Form2->ChooseScreen(choices.screen, choices.fullScreen.value_or(false)))
        platform::ReportStartProblem(
            platform::MissingScreenText(*choices.screen, platform::ScreenNames()));
}

// The text and the check boxes, as the user would type and tick them.
void TForm1::SetStartControls(const platform::StartChoices& choices) {
    if (choices.textFile) LoadStartText(*choices.textFile);
    if (choices.text) Memo1->setText(*choices.text);
    const std::pair<QCheckBox*, std::optional<bool>> boxes[] = {{CheckBox1, choices.fit},
                                                                {CheckBox2, choices.proportional},
                                                                {CheckBox3, choices.centre},
                                                                {CheckBox4, choices.picture}};
    for (const auto& [box, checked] : boxes)
        if (checked) box->setChecked(*checked);
}

void TForm1::LoadStartText(const QString& fileName) {
    try {
        Memo1->setText(platform::LoadTextFile(fileName));
        RememberTextFile(fileName);
    } catch (const std::exception&) {
        platform::ReportStartProblem(platform::UnreadableTextFileText(fileName));
    }
}

void TForm1::DecodeAhead(const QStringList& paths) {
    if (!CheckBox4->isChecked()) return;
    platform::PictureView::DecodeAhead(paths, ChosenFit(), this);
}

platform::pictures::Fit TForm1::ChosenFit() const {
    return platform::pictures::FitFor(CheckBox1->isChecked(), CheckBox2->isChecked());
}

void TForm1::SetFollowing(bool following) {
    following_ = following;
    FileListBox1->SetFollowing(following);
    FileListBox2->SetFollowing(following);
    if (!following) follower_.Stop();
}

void TForm1::RememberTextFile(const QString& fileName) { textFile_ = {fileName, Memo1->text()}; }

void TForm1::FollowComposition() {
    if (!following_) return;
    followedPicture_ = CheckBox4->isChecked() ? Edit1->text() : QString();
    followedFit_ = ChosenFit();
    follower_.Follow({followedPicture_, textFile_.name});
}

void TForm1::FollowedFileChanged(const QString& path) {
    // The picture shows once all of it has decoded; until then the last one stays.
    if (path == followedPicture_) Form2->Image1->ReloadWhenWhole(path, followedFit_);
    if (path == textFile_.name) TakeChangedText();
}

void TForm1::PictureReloadEnded(const QString& path, bool shown) {
    // Half written, or broken: tried again at the next look, changed or not.
    if (!shown && path == followedPicture_) follower_.LookAgainAt(path);
}

void TForm1::TakeChangedText() {
    if (Memo1->text() != textFile_.text) return;  // the user's own text stays, and what shows
    platform::Silently([this] {
        Memo1->setText(platform::LoadTextFile(textFile_.name));
        textFile_.text = Memo1->text();
        ImpostaScritta();
    });
}

void TForm1::FormDestroy() { Shell_NotifyIconA(NIM_DELETE, &DatiTray); }

bool TForm1::event(QEvent* event) {
    // The designer shown before the loop's first turn (a test's start) is
    // shown finished.
    if (event->type() == QEvent::Show) FinishCreation();
    TMessage* message = WindowMessageOf(event);
    if (!message) return QWidget::event(event);
    if (message->Msg == WM_MESSAGGIOTRAY) Application->Guard([&] { MessaggioTray(*message); });
    return true;
}

void TForm1::MessaggioTray(TMessage& Msg) {
    if (Msg.LParam == WM_LBUTTONDOWN) {
        ShowMessage("Lancio il programma...");
        ShowInFront(this);
    } else if (Msg.LParam == WM_RBUTTONDOWN) {
        SetForegroundWindow(Handle());
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        PopupMenu1->Popup(int(cursor.x), int(cursor.y));
        PostMessageA(Handle(), WM_NULL, 0, 0);
    }
}

void TForm1::BitBtn1Click() {
    Application->Guard([] { CreaDeskScreen(); });
}

void TForm1::BitBtn2Click() {
    Application->Guard([this] {
        if (OpenDialog1.Execute(this)) Edit1->setText(OpenDialog1.FileName());
    });
}

void TForm1::BitBtn4Click() {
    Application->Guard([this] {
        if (ColorDialog1.Execute(this)) platform::SetWindowColor(Form2, ColorDialog1.Color());
    });
}

void TForm1::BitBtn5Click() {
    Application->Guard([this] {
        if (!FontDialog1.Execute(this)) return;
        Form2->Label1->setFont(FontDialog1.Font());
        Form2->Label1->SetColor(FontDialog1.Color());
    });
}

// As "Colore Sfondo" confirmed with the colour: the dialog opens on it next.
void TForm1::SetDeskColor(const QColor& color) {
    ColorDialog1.SetColor(color);
    platform::SetWindowColor(Form2, ColorDialog1.Color());
}

// As "Colore e Font Scritta" confirmed with what is given, the rest as the
// dialog holds it.
void TForm1::SetDeskFont(const std::optional<QFont>& font, const std::optional<QColor>& color) {
    if (font) FontDialog1.SetFont(*font);
    if (color) FontDialog1.SetColor(*color);
    Form2->Label1->setFont(FontDialog1.Font());
    Form2->Label1->SetColor(FontDialog1.Color());
}

void TForm1::BitBtn6Click() {
    platform::Silently([this] {
        // Cancel loads nothing: the text typed so far stays.
        if (!OpenDialog2.Execute(this)) return;
        Memo1->setText(platform::LoadTextFile(OpenDialog2.FileName()));
        RememberTextFile(OpenDialog2.FileName());
    });
}

void TForm1::Memo1TextFileDrop(const QString& fileName) {
    // As the open button loads the file it was given.
    platform::Silently([&] {
        Memo1->setText(platform::LoadTextFile(fileName));
        RememberTextFile(fileName);
    });
}

void TForm1::BitBtn3Click() {
    Application->Guard([this] {
        if (!SaveDialog1.Execute(this)) return;
        platform::SaveTextFile(SaveDialog1.FileName() + ".txt", Memo1->text());
        RememberTextFile(SaveDialog1.FileName() + ".txt");
        FileListBox1->Refresh();
    });
}

void TForm1::FileListBox1Click() {
    platform::Silently([this] {
        Memo1->setText(platform::LoadTextFile(FileListBox1->FileName()));
        RememberTextFile(FileListBox1->FileName());
        CreaDeskScreen();
    });
}

void TForm1::FileListBox1DblClick() { FileListBox1Click(); }

void TForm1::FileListBox2Click() {
    platform::Silently([this] {
        Edit1->setText(FileListBox2->FileName());
        CreaDeskScreen();
        DecodeAhead(FileListBox2->NeighbourFileNames());
    });
}

void TForm1::FileListBox2DblClick() { FileListBox2Click(); }

void TForm1::Image1Click() {
    Application->Guard([] { MostraCrediti(); });
}

void TForm1::Mostra1Click() {
    Application->Guard([this] { ShowInFront(this); });
}

void TForm1::Nascondi1Click() {
    // Without a notification area nothing could bring a hidden designer back:
    // it goes to the taskbar instead.
    Application->Guard([this] { HideInTray(); });
}

void TForm1::HideInTray() {
    if (NotifyIconShown(DatiTray.hWnd, DatiTray.uID))
        hide();
    else
        showMinimized();
}

void TForm1::EditaImmagine1Click() {
    Application->Guard([this] {
        const QByteArray path = EncodeFileName(Edit1->text());
        ShellExecuteA(Handle(), "open", path.constData(), nullptr, nullptr, SW_SHOWNORMAL);
    });
}

void CreaDeskScreen() {
    platform::Silently([] {
        Form2->Image1->hide();
        if (Form1->CheckBox4->isChecked()) CaricaImmagine();
        ImpostaScritta();
    });
    Form2->ShowOnItsMonitor(Form1);
    Form1->FollowComposition();
}

void CaricaImmagine() {
    platform::Silently([] {
        Form2->Image1->LoadFromFile(Form1->Edit1->text());
        Form2->Image1->show();
        Form2->Image1->setStretch(Form1->CheckBox1->isChecked());
        Form2->Image1->setProportional(Form1->CheckBox2->isChecked());
    });
}

void ImpostaScritta() {
    platform::Silently([] {
        Form2->Label1->setCaption(Form1->Memo1->text());
        // The label's top-left corner, not its centre, goes to the middle;
        // the size is the window's before this composition maximises it.
        if (Form1->CheckBox3->isChecked())
            Form2->Label1->move(Form2->Width() / 2, Form2->Height() / 2);
        else
            Form2->Label1->move(72, 128);
    });
}

QString LeggiIni(const QString& fileName, const QString& section, const QString& key) {
    const platform::IniFile ini(fileName);
    return ini.ReadString(section, key, QString());
}

void MostraCrediti() {
    platform::ShowMessage("Prodotto sviluppato da: Ottavio Inventato\r\n"
                          "per conto della Tinvarel\r\n"
                          "Via dei Sogni 0\r\n"
                          "00000 Borgo Immaginario (ZZ) Tel 000 0000000-000 0000001 \r\n"
                          "@-mail: vellamora@example.org ");
}

void TakeHandedOverLine(const platform::HandedOverLine& handed) {
    Application->Guard([&handed] {
        const platform::CommandLine line = platform::ReadCommandLine(handed.arguments);
        // Help, version and wrong options were answered by the start itself.
        if (line.action != platform::CommandLine::Action::Run) return;
        // No argument: the designer, as the icon's left click shows it, without the notice.
        if (line.path.isEmpty() && line.desk.empty()) return ShowInFront(Form1);
        if (!line.path.isEmpty() && !TakeHandedOverPath(line.path, handed.workingFolder)) return;
        // Composition options given with it apply as at start, then it is composed.
        if (line.desk.empty()) return;
        Form1->ApplyChoices(
            platform::ReadStartChoices({}, QString(), line.desk, handed.workingFolder));
        CreaDeskScreen();
    });
}

bool TakeHandedOverPath(const QString& given, const QString& workingFolder) {
    const QString path = QDir(workingFolder).absoluteFilePath(given);
    const platform::StartPlace place = platform::StartPlaceFor(path);
    if (place.refused) {
        platform::ShowErrorReport(place.refusal);
        return false;
    }
    if (!place.picture.isEmpty()) {
        Form1->Edit1->setText(place.picture);
    } else {
        Form1->FileListBox1->SetDirectory(place.folder);
        Form1->FileListBox2->SetDirectory(place.folder);
    }
    return true;
}
