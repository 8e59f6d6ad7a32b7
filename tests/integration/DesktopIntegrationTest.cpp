// The program as the desktop sees it at start: its icon on the windows, the
// name that ties its windows to the menu entry, and Italian dialogs from the
// first one on, with the program's own texts left exactly as they are.

#include "Unit1.h"
#include "Unit2.h"
#include "platform/app/Application.h"
#include "platform/app/MessageBox.h"
#include "platform/app/Translations.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMetaProperty>
#include <QTabWidget>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

QImage IconImage(const QIcon& icon) {
    return icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Qt's own parts of a widget (a tab bar and its scroll buttons) are Qt's to
// translate; they are named "qt_...", or lie inside one that is.
bool IsQtsOwn(const QObject* object) {
    for (; object; object = object->parent())
        if (object->objectName().startsWith("qt_")) return true;
    return false;
}

// Every text property of a form, its widgets and its actions, and the tabs'
// captions, one a line.
QStringList Texts(const QWidget* form) {
    QList<const QObject*> objects{form};
    for (const QObject* child : form->findChildren<QObject*>())
        if (!IsQtsOwn(child)) objects << child;
    QStringList texts;
    for (const auto* tabs : form->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << QString("%1.tab%2=%3").arg(tabs->objectName()).arg(i).arg(tabs->tabText(i));
    for (const QObject* object : objects) {
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.metaType() != QMetaType::fromType<QString>()) continue;
            const QString value = property.read(object).toString();
            if (!value.isEmpty())
                texts << QString("%1.%2=%3").arg(object->objectName(), property.name(), value);
        }
    }
    return texts;
}

class DesktopStartup : public testing::Test {
protected:
    void SetUp() override {
        platform::messageSeam = [this](platform::MessageKind, const QString&) {
            // What a dialog shown now would say on its Cancel button.
            cancelDuringCreation_ = QCoreApplication::translate("QPlatformTheme", "Cancel");
        };
    }

    void CreateForms() {
        Application.CreateForm(Form1);
        Application.CreateForm(Form2);
    }

    platform::TApplication Application;
    QString cancelDuringCreation_;
};

TEST_F(DesktopStartup, DialogsShownWhileTheDesignerIsCreatedAreItalian) {
    Application.Initialize();
    CreateForms();
    // The credits notice comes during the designer's creation.
    EXPECT_EQ(cancelDuringCreation_, "Annulla");
}

TEST_F(DesktopStartup, TheWindowsCarryTheApplicationIcon) {
    Application.Initialize();
    CreateForms();
    const QImage artwork = QImage(":/MAINICON.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(artwork.isNull());
    EXPECT_EQ(IconImage(QApplication::windowIcon()), artwork);
    EXPECT_EQ(IconImage(Form1->windowIcon()), artwork);
    EXPECT_EQ(IconImage(Form2->windowIcon()), artwork);
}

TEST_F(DesktopStartup, WindowsAreTiedToTheDesktopEntry) {
    Application.Initialize();
    EXPECT_EQ(QGuiApplication::desktopFileName(), VELLAMORA_APP_ID);
}

TEST_F(DesktopStartup, TheTranslationLeavesTheProgramsOwnTextsAlone) {
    Application.Initialize();
    QTranslator* italian = platform::ItalianTranslator();
    ASSERT_NE(italian, nullptr);

    QCoreApplication::removeTranslator(italian);
    CreateForms();
    const QStringList untranslated = Texts(Form1) + Texts(Form2);
    Application.DestroyForms();

    QCoreApplication::installTranslator(italian);
    CreateForms();
    const QStringList translated = Texts(Form1) + Texts(Form2);

    EXPECT_TRUE(untranslated.contains("BitBtn1.text=Crea Desk Screen"));
    EXPECT_TRUE(untranslated.contains("PageControl1.tab1=Immagini"));
    EXPECT_EQ(translated.join('\n').toStdString(), untranslated.join('\n').toStdString());
}

}  // namespace
