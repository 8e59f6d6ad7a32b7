#include "Unit2.h"

#include "Unit1.h"
#include "platform/app/Application.h"
#include "platform/app/SystemColors.h"
#include "platform/app/TopLevelWindow.h"
#include "platform/components/FileDrop.h"
#include "platform/desktop/AwakeWhileShown.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScreen>

TForm2* Form2 = nullptr;

namespace {
const QSize kDesignedOuterSize(870, 640);
}

TForm2::TForm2() {
    setupUi(this);
    platform::SetWindowColor(this, platform::SystemColor(platform::clWindow));
    move(173, 181);
    Image1->hide();
    // A picture dropped on the desk screen recomposes it with that picture.
    platform::AcceptPictureDrops(this, [](const QString& path) {
        Form1->Edit1->setText(path);
        CreaDeskScreen();
    });
    // The menu's images come from the designer's image list.
    Esci1->setIcon(Form1->ImageList1.Icon(0));
    Chiudi1->setIcon(Form1->ImageList1.Icon(1));
    Esci2->setIcon(Form1->ImageList1.Icon(2));
    // Full screen (F11), the screen stays awake and an idle pointer hides.
    platform::KeepAwakeWhileShown(this);
}

TForm2::~TForm2() {
    if (Form2 == this) Form2 = nullptr;
}

int TForm2::Width() const { return platform::OuterSize(this, kDesignedOuterSize).width(); }
int TForm2::Height() const { return platform::OuterSize(this, kDesignedOuterSize).height(); }

bool TForm2::ChooseScreen(const std::optional<platform::ScreenChoice>& screen, bool fullScreen) {
    fullScreen_ = fullScreen;
    if (!screen) return true;
    const QStringList names = platform::ScreenNames();
    const int index = platform::FindScreen(names, *screen);
    // A name not there now is still the monitor to come to when it is
    // plugged in; a number names only what is there.
    chosenScreen_ = index >= 0 ? names[index] : screen->name;
    return index >= 0;
}

void TForm2::ShowOnItsMonitor(const QWidget* designer) {
    QScreen* chosen = platform::ScreenNamed(chosenScreen_);
    QScreen* target = chosen ? chosen : designer->screen();
    platform::ShowMaximizedOn(this, target, fullScreen_);
    keeper_.Shown(chosenScreen_.isEmpty() ? target->name() : chosenScreen_, fullScreen_);
}

void TForm2::SwitchFullScreen() {
    platform::ToggleFullScreen(this);
    keeper_.SetFullScreen(isFullScreen());
}

void TForm2::contextMenuEvent(QContextMenuEvent* event) { PopupMenu1->popup(event->globalPos()); }

void TForm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        Chiudi1Click();
    else if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::NoModifier)
        SwitchFullScreen();
    else
        QWidget::keyPressEvent(event);
}

void TForm2::Chiudi1Click() {
    platform::Application->Guard([this] { close(); });
}

void TForm2::Esci1Click() {
    platform::Application->Guard([this] { close(); });
}

void TForm2::Esci2Click() {
    platform::Application->Guard([] { platform::Application->Terminate(); });
}
