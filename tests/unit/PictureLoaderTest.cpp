/*
 * Checks that LoadPicture chooses its decoder from the last extension of the file name and throws
 * platform::Error when it cannot load. Failures go through ErrorOf, which gives the thrown message
 * or "loaded", so both outcomes compare as strings. The files that must load are written by QImage
 * into a temporary folder during the test.
 */
#include "platform/Error.h"
#include "platform/PictureLoader.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString ErrorOf(const QString& path) {
    try {
        platform::LoadPicture(path);
    } catch (const platform::Error& error) {
        return error.message();
    }
    return "loaded";
}

} // namespace

TEST(PictureLoader, RefusesUnknownExtensionsWithTheirName) {
    EXPECT_EQ(ErrorOf(""), "Unknown picture file extension (.)");
    EXPECT_EQ(ErrorOf("/img/mare"), "Unknown picture file extension (.)");
    EXPECT_EQ(ErrorOf("/img/mare.GIF"), "Unknown picture file extension (.GIF)");
    EXPECT_EQ(ErrorOf("/img/mare.jpg.tif"), "Unknown picture file extension (.tif)");
    // The dot belongs to the folder's name, so the file has no extension.
    EXPECT_EQ(ErrorOf("/img.jpg/mare"), "Unknown picture file extension (.)");
    EXPECT_EQ(ErrorOf("/img/mare."), "Unknown picture file extension (.)");
}

TEST(PictureLoader, PicksTheDecoderByExtensionWithoutCase) {
    QTemporaryDir dir;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const char* name : {"a.bmp", "b.JPG", "c.jpeg", "d.Png"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        // What follows the first dot, in lower case: "b.JPG" gives "jpg".
        const QByteArray format = QString(name).section('.', 1).toLower().toLatin1();
        ASSERT_TRUE(image.save(path, format == "jpg" ? "jpeg" : format.constData()));
        const platform::Picture picture = platform::LoadPicture(path);
        EXPECT_EQ(picture.size, QSize(30, 20));
        EXPECT_FALSE(picture.isNull());
    }
}

TEST(PictureLoader, AMissingOrMisnamedFileFails) {
    QTemporaryDir dir;
    EXPECT_NE(ErrorOf(dir.filePath("none.png")), "loaded");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // PNG data under a JPEG name.
    ASSERT_TRUE(image.save(dir.filePath("png.jpg"), "png"));
    EXPECT_NE(ErrorOf(dir.filePath("png.jpg")), "loaded");  // chosen by extension, not content
}
