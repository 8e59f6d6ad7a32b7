// Files dropped on the windows, as a file manager drops them: a picture on
// the designer goes into the picture path, a text file on the text box loads
// into it, a picture on the desk screen recomposes it.

#include "AppFixture.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

// Drags the files over the widget at its centre and drops them; whether the
// drop was taken.
bool DropOn(QWidget* widget, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

class Drops : public AppFixture {
protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

}  // namespace

TEST_F(Drops, APictureAnywhereOnTheDesignerGoesIntoThePathWithoutComposing) {
    const QString picture = MakePicture("mare.png", {40, 30}, Qt::blue);
    for (QWidget* target : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form1->Label1),
                            Form1->Memo1->viewport(), static_cast<QWidget*>(Form1->Edit1),
                            Form1->FileListBox1->viewport()}) {
        Form1->Edit1->clear();
        EXPECT_TRUE(DropOn(target, {picture})) << target->objectName().toStdString();
        EXPECT_EQ(Form1->Edit1->text(), picture);
    }
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Drops, ATextFileOnTheTextBoxLoadsAsTheOpenButtonLoadsIt) {
    const QString text = Write("nota.txt", "uno\ndue");
    EXPECT_TRUE(DropOn(Form1->Memo1->viewport(), {text}));
    EXPECT_EQ(Form1->Memo1->text(), "uno\r\ndue");
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Drops, WhatIsNeitherIsRefusedAndChangesNothing) {
    const QString other = Write("foto.gif", "GIF89a");
    const QString missing = folder_.filePath("manca.jpg");
    Form1->Edit1->setText("prima.jpg");
    for (const QString& path : {other, missing, folder_.path()}) {
        EXPECT_FALSE(DropOn(Form1, {path})) << path.toStdString();
        EXPECT_FALSE(DropOn(Form2, {path})) << path.toStdString();
    }
    EXPECT_EQ(Form1->Edit1->text(), "prima.jpg");
    EXPECT_EQ(Form1->Memo1->text(), "Testo Scritta......");
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Drops, APictureOnTheDeskScreenRecomposesWithIt) {
    Form1->BitBtn1->click();
    ASSERT_FALSE(Form2->Image1->isVisible());
    const QString picture = MakePicture("verde.png", {40, 30}, Qt::green);
    EXPECT_TRUE(DropOn(Form2, {picture}));
    EXPECT_EQ(Form1->Edit1->text(), picture);
    EXPECT_TRUE(Form2->Image1->isVisible());
    EXPECT_EQ(DeskScreen().pixelColor(5, 5), QColor(Qt::green));
}
