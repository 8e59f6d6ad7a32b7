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

// Qt 6 asks the file types of folders, drives and links under the context
// "QAbstractFileIconProvider", which Qt's Italian translation does not have
// yet; it has the same words under "QFileDialog", where Qt 5 asked them.
class FileTypeWords : public QTranslator {
public:
    FileTypeWords(const QTranslator& qt, QObject* owner) : QTranslator(owner), qt_(qt) {}

    QString translate(const char* context, const char* sourceText, const char*,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        return qt_.translate("QFileDialog", sourceText, nullptr, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& qt_;
};

}  // namespace

bool UseItalianDialogs() {
    // A desktop's native dialogs (GTK's, Plasma's) would follow the desktop's
    // language: only Qt's own dialogs take the translation below.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    if (installed) return true;

    // Owned by the application object, so it lives as long as the dialogs.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    if (!translator->load(italian, "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new FileTypeWords(*translator, translator));
    // Dates, sizes and the names of file types in the dialogs' language too.
    QLocale::setDefault(italian);
    installed = translator;
    return true;
}

QTranslator* ItalianTranslator() { return installed.data(); }

}  // namespace platform
