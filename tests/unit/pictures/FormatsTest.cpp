// The formats' table (src/platform/pictures/formats.tsv) against what is
// made from it and what still spells it out: the loader, the CMake lists the
// packaging is made from, and the designer's gallery mask and picture
// chooser, which keep the texts they were designed with.
#include "platform/pictures/PictureFormats.h"
#include "platform/pictures/PictureLoader.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

namespace pp = platform::pictures;

QStringList TableExtensions() {
    QStringList extensions;
    for (const pp::PictureFormat& format : pp::kPictureFormats) extensions << format.extension;
    return extensions;
}

// Keeps the order of the table, which the gallery mask is compared with below.
QStringList GalleryExtensions() {
    QStringList extensions;
    for (const char* extension : pp::kGalleryExtensions) extensions << extension;
    return extensions;
}

// The path is relative to the source tree. A file that cannot be opened gives an empty string; no
// pattern matches in it, and the test's ASSERT on the match then stops with its message.
QString SourceText(const char* relative) {
    QFile file(QStringLiteral(VELLAMORA_SOURCE_DIR "/") + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The extensions of "*.a;*.b" or of "label|*.a|label|*.b".
QStringList PatternExtensions(const QString& patterns) {
    QStringList extensions;
    // Captures the word characters after each "*.", so "Pictures|*.jpg;*.bmp" gives jpg and bmp,
    // and a label without a star adds nothing.
    const QRegularExpression star(QStringLiteral(R"(\*\.(\w+))"));
    for (auto it = star.globalMatch(patterns); it.hasNext();) extensions << it.next().captured(1);
    return extensions;
}

TEST(PictureFormats, EveryExtensionOfTheTableIsAPictureInAnyCase) {
    for (const QString& extension : TableExtensions()) {
        EXPECT_TRUE(platform::IsPictureFileName("a." + extension)) << extension.toStdString();
        EXPECT_TRUE(platform::IsPictureFileName("/x/B." + extension.toUpper()))
            << extension.toStdString();
    }
    // Near misses: "bmp" is a bare name without a dot, "a." has an empty extension, and in
    // "a.jpg.txt" it is the last extension that counts.
    for (const char* other : {"a.gif", "a.txt", "bmp", "a.jpg.txt", "a."})
        EXPECT_FALSE(platform::IsPictureFileName(other)) << other;
}

TEST(PictureFormats, TheCMakeListsFollowTheTable) {
    // Lists are equal only in the same order, so a row moved in the table has to move in the CMake
    // lists as well.
    EXPECT_EQ(QString(VELLAMORA_PICTURE_EXTENSIONS).split(','), TableExtensions());
    EXPECT_EQ(QString(VELLAMORA_GALLERY_EXTENSIONS).split(','), GalleryExtensions());
    EXPECT_EQ(QString(VELLAMORA_PICTURE_EXTENSION_TEXT), TableExtensions().join(", "));
    const QStringList mime = QString(VELLAMORA_PICTURE_MIME_TYPES).split(',');
    EXPECT_EQ(QSet<QString>(mime.begin(), mime.end()).size(), mime.size()) << "each type once";
    EXPECT_TRUE(mime.contains("image/jpeg") && mime.contains("image/x-wmf"));
}

TEST(PictureFormats, TheGalleryMaskAndThePictureChooserListTheGalleriesFormats) {
    const QString form = SourceText("src/Unit1.ui");
    // The pictures' gallery, FileListBox2, and the mask it is given.
    const QRegularExpression mask(
        QStringLiteral(R"re(name="FileListBox2">.*?name="fileMask">\s*<string>([^<]*)</string>)re"),
        QRegularExpression::DotMatchesEverythingOption);
    // The dot matches line ends too, as the mask stands on a later line than the widget's name,
    // and the lazy .*? stops at the first fileMask after that name.
    const QRegularExpressionMatch masks = mask.match(form);
    ASSERT_TRUE(masks.hasMatch()) << "Unit1.ui gives FileListBox2 no mask";
    EXPECT_EQ(PatternExtensions(masks.captured(1)), GalleryExtensions()) << "in the mask's order";

    const QRegularExpression chooser(QStringLiteral(R"re(OpenDialog1\{"([^"]*)"\})re"));
    const QRegularExpressionMatch filter = chooser.match(SourceText("src/Unit1.h"));
    ASSERT_TRUE(filter.hasMatch()) << "Unit1.h has no OpenDialog1 filter";
    const QStringList chosen = PatternExtensions(filter.captured(1));
    const QStringList gallery = GalleryExtensions();
    // Compared as sets, unlike the mask: a chooser's filter may group the extensions in its own
    // order or name one under several labels.
    EXPECT_EQ(QSet<QString>(chosen.begin(), chosen.end()),
              QSet<QString>(gallery.begin(), gallery.end()));
}

}  // namespace
