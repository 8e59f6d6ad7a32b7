#include "Application.h"

#include "ButtonKeys.h"
#include "MessageBox.h"
#include "Translations.h"
#include "platform/core/Error.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/pictures/PictureLoader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>

namespace platform {

TApplication* Application = nullptr;

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
    DestroyForms();
    // A decode ahead must not outlive what it may still touch at exit.
    ForgetLoadedPictures();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    // The program decides when it ends: hiding or closing the desk screen and
    // hiding the designer must never end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The forms are designed in "MS Sans Serif", which Linux does not have;
    // Liberation Sans has metrics close enough for every caption to fit.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
    QApplication::setWindowIcon(QIcon(":/MAINICON.png"));
    // Lets the desktop match the windows with the menu entry and its icon.
    QGuiApplication::setDesktopFileName(VELLAMORA_APP_ID);
    // The forms show dialogs while they are created: the translation first.
    UseItalianDialogs();
    // The program writes no file of its own, not even the dialogs' state.
    KeepNoDialogState();
    PressButtonsWithEnter();
}

void TApplication::SetTitle(const QString& title) { title_ = title; }

void TApplication::Adopt(QWidget* form) {
    forms_.push_back(form);
    if (!mainForm_) {
        mainForm_ = form;
        form->installEventFilter(this);
    }
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainForm_ && event->type() == QEvent::Close) Terminate();
    return false;
}

void TApplication::ShowMainForm() {
    if (mainForm_ && showMainForm_) mainForm_->show();
}

int TApplication::Run() {
    ShowMainForm();
    const int code = QApplication::exec();
    DestroyForms();
    return code;
}

void TApplication::Terminate() { QApplication::quit(); }

void TApplication::DestroyForms() {
    // The last created form goes first, so the main form outlives the others.
    while (!forms_.empty()) {
        QWidget* form = forms_.back();
        forms_.pop_back();
        if (form == mainForm_) mainForm_ = nullptr;
        delete form;
    }
}

void TApplication::HandleException(const std::exception& error) {
    const auto* own = dynamic_cast<const Error*>(&error);
    ShowErrorReport(own ? own->Message() : QString::fromLocal8Bit(error.what()));
}

}  // namespace platform
