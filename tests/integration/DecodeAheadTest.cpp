// Pictures likely to be composed next are decoded while the user does
// something else: a gallery entry's neighbours after it is clicked, the
// settings file's picture while the credits are read. Each test spoils the
// file afterwards, its size and time kept, so that only a picture decoded
// ahead can still show it.

#include "GalleryFixture.h"
#include "platform/pictures/PictureLoader.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

namespace {

QImage Coloured(QColor colour) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

class GalleryAhead : public GalleryFixture {
protected:
    void MakeFiles() override {
        Coloured(Qt::red).save(Path("a.png"));
        Coloured(Qt::green).save(Path("b.bmp"));
        Coloured(Qt::blue).save(Path("c.png"));
        Coloured(Qt::yellow).save(Path("d.png"));
    }
    void Click(const QString& name) {
        platform::FileListBox* gallery = Form1->FileListBox2;
        Form1->PageControl1->setCurrentWidget(gallery->parentWidget());
        gallery->doItemsLayout();
        const int row = gallery->Items().indexOf(name);
        ASSERT_GE(row, 0);
        const QRect entry = gallery->visualRect(gallery->model()->index(row, 0));
        QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, entry.center());
    }
    QColor Shown() { return DeskScreen().pixelColor(5, 5); }
};

TEST_F(GalleryAhead, AClickDecodesTheEntriesAboveAndBelowAhead) {
    platform::ForgetLoadedPictures();
    Click("b.bmp");
    ASSERT_EQ(Shown(), QColor(Qt::green));
    platform::WaitForDecodesAhead();
    for (const char* name : {"a.png", "c.png", "d.png"}) SpoilKeepingStamp(Path(name));
    Click("c.png");
    EXPECT_EQ(Shown(), QColor(Qt::blue)) << "the entry below, decoded ahead";
    Click("a.png");
    EXPECT_EQ(Shown(), QColor(Qt::red)) << "the entry above, decoded ahead";
    Click("d.png");  // spoiled before anything decoded it
    EXPECT_FALSE(Form2->Image1->isVisible());
    EXPECT_NE(Shown(), QColor(Qt::yellow));
}

// The settings file found in XDG_CONFIG_HOME names the picture.
class CreditsAhead : public AppFixture {
protected:
    void SetUp() override {
        picture_ = config_.filePath("mare.png");
        Coloured(Qt::red).save(picture_);
        QDir(config_.path()).mkpath("vellamora");
        QFile ini(config_.filePath("vellamora/vellamora.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[ini]\r\ndesktop=" + picture_ + "\r\n").toUtf8());
        ini.close();
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        platform::ForgetLoadedPictures();
        AppFixture::SetUp();
    }
    void TearDown() override {
        AppFixture::TearDown();
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    QTemporaryDir config_;
    QString picture_;
    QByteArray savedConfig_;
};

TEST_F(CreditsAhead, TheSettingsFilesPictureIsDecodedWhileTheCreditsShow) {
    ASSERT_EQ(Form1->Edit1->text(), picture_);
    platform::WaitForDecodesAhead();
    SpoilKeepingStamp(picture_);
    Form1->BitBtn1->click();
    EXPECT_TRUE(Form2->Image1->isVisible());
    EXPECT_EQ(DeskScreen().pixelColor(5, 5), QColor(Qt::red));
}

}  // namespace
