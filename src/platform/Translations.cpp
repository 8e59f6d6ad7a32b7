#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace platform {

namespace {

// Gone with the application object that owns it.
QPointer<QTranslator> installed;

} // namespace

bool UseItalianDialogs() {
    // A desktop's native dialogs (GTK's, Plasma's) would follow the desktop's
    // language: only Qt's own dialogs take the translation below.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    if (installed) return true;

    // Owned by the application object, so it lives as long as the dialogs.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    if (!translator->load(italian, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

QTranslator* ItalianTranslator() { return installed; }

} // namespace platform
