// The program's own images at the screen's device pixel ratio (the test runs
// under QT_SCALE_FACTOR): each drawn glyph, the logo and the notification
// icon must match the artwork rendered at the device size, not a small
// bitmap scaled up.

#include "AppFixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTabBar>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// The difference (root mean square per colour channel, 0..255) allowed
// between what is drawn and the artwork rendered at the device size:
// different renderers stay below it, and so does a glyph that a fractional
// ratio places between device pixels; a bitmap scaled up does not.
constexpr double kTolerance = 10.0;

qreal Ratio() { return qApp->devicePixelRatio(); }
int DeviceSize(int logical) { return int(std::lround(logical * Ratio())); }

QImage Artwork(const QString& name, QSize deviceSize) {
    QImage image(deviceSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(QString(VELLAMORA_ARTWORK_DIR "/%1.svg").arg(name));
    EXPECT_TRUE(svg.isValid()) << name.toStdString();
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

qint64 OpaquePixels(const QImage& image) {
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) == 255;
    return n;
}

// The root mean square of the channel differences between `picture` at `at`
// and the opaque pixels of `reference` (what shows through transparent ones
// is the widget's); gives up above `bound`. Blur makes large differences at
// the edges, which the square weighs more than a renderer's small ones.
double Mismatch(const QImage& picture, const QImage& reference, QPoint at,
                double bound = std::numeric_limits<double>::max(), qint64 opaque = -1) {
    if (opaque < 0) opaque = OpaquePixels(reference);
    if (opaque == 0) return bound;
    const double limit = bound * bound * 3 * double(opaque);
    double total = 0;
    for (int y = 0; y < reference.height(); ++y) {
        const auto* ref = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        const auto* got = reinterpret_cast<const QRgb*>(picture.constScanLine(at.y() + y)) + at.x();
        for (int x = 0; x < reference.width(); ++x) {
            if (qAlpha(ref[x]) != 255) continue;
            for (int d : {qRed(ref[x]) - qRed(got[x]), qGreen(ref[x]) - qGreen(got[x]),
                          qBlue(ref[x]) - qBlue(got[x])})
                total += d * d;
            if (total > limit) return bound;
        }
    }
    return std::sqrt(total / double(3 * opaque));
}

// The least mismatch of `reference` anywhere in `picture`: where the style
// puts a glyph is the style's business.
double BestMismatch(const QImage& picture, const QImage& reference) {
    const qint64 opaque = OpaquePixels(reference);
    double best = std::numeric_limits<double>::max();
    for (int y = 0; y + reference.height() <= picture.height(); ++y)
        for (int x = 0; x + reference.width() <= picture.width(); ++x)
            best = std::min(best, Mismatch(picture, reference, {x, y}, best, opaque));
    return best;
}

QImage Grab(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

struct Glyph {
    const char* where;    // the widget that shows it
    int index;            // which of its items (tab, menu item), if it has several
    const char* artwork;  // its source in the artwork folder
};

class SharpAtAnyScale : public AppFixture {
protected:
    QWidget* Shows(const Glyph& glyph) {
        const QString name(glyph.where);
        if (name == "PageControl1") return Form1->PageControl1->tabBar();
        if (name == "PopupMenu1") {
            Form2->PopupMenu1->resize(Form2->PopupMenu1->sizeHint());
            return Form2->PopupMenu1;
        }
        auto* widget = Form1->findChild<QWidget*>(name);
        widget->setEnabled(true);  // a disabled glyph is drawn greyed
        return widget;
    }

    // Gives the glyph `icon` for as long as the result is kept.
    std::shared_ptr<void> SetIcon(const Glyph& glyph, const QIcon& icon) {
        const QString name(glyph.where);
        std::function<void(const QIcon&)> set;
        QIcon was;
        if (name == "PageControl1") {
            was = Form1->PageControl1->tabIcon(glyph.index);
            set = [=](const QIcon& i) { Form1->PageControl1->setTabIcon(glyph.index, i); };
        } else if (name == "PopupMenu1") {
            QAction* action = Form2->PopupMenu1->actions().at(glyph.index);
            was = action->icon();
            set = [=](const QIcon& i) { action->setIcon(i); };
        } else {
            auto* button = Form1->findChild<QAbstractButton*>(name);
            was = button->icon();
            set = [=](const QIcon& i) { button->setIcon(i); };
        }
        set(icon);
        return std::shared_ptr<void>(nullptr, [=](void*) { set(was); });
    }
};

TEST_F(SharpAtAnyScale, GlyphsMatchTheArtworkAtTheDeviceSize) {
    ASSERT_GT(Ratio(), 1.0) << "run under QT_SCALE_FACTOR above 1";
    const Glyph glyphs[] = {
        {"BitBtn1", 0, "compose"},     {"BitBtn2", 0, "browse"},        {"BitBtn4", 0, "colour"},
        {"BitBtn5", 0, "font"},        {"BitBtn3", 0, "save"},          {"BitBtn6", 0, "open"},
        {"PageControl1", 0, "testi"},  {"PageControl1", 1, "immagini"}, {"PopupMenu1", 0, "chiudi"},
        {"PopupMenu1", 1, "designer"}, {"PopupMenu1", 2, "esci"},
    };
    const QSize device(DeviceSize(16), DeviceSize(16));
    for (const Glyph& glyph : glyphs) {
        SCOPED_TRACE(std::string(glyph.where) + " " + glyph.artwork);
        const QImage sharp = Artwork(glyph.artwork, device);
        const double shown = BestMismatch(Grab(Shows(glyph)), sharp);
        // The same place showing the 16 px bitmap, as Qt scales it up.
        const auto showingBitmap =
            SetIcon(glyph, QIcon(QPixmap::fromImage(Artwork(glyph.artwork, {16, 16}))));
        const double scaled = BestMismatch(Grab(Shows(glyph)), sharp);
        EXPECT_LE(shown, kTolerance);
        EXPECT_LT(shown, scaled / 2);
    }
}

TEST_F(SharpAtAnyScale, TheLogoKeepsItsSizeAndMatchesTheArtwork) {
    ASSERT_GT(Ratio(), 1.0) << "run under QT_SCALE_FACTOR above 1";
    // The designer's logo and its versions, as files beside each other: the
    // view looks for versions beside the file its window description names.
    for (const char* name : {"logo.png", "logo@2x.png", "logo@3x.png"})
        ASSERT_TRUE(QFile::copy(QString(":/") + name, folder_.filePath(name))) << name;
    platform::LogoView* logo = Form1->Image1;
    logo->setPictureFile(folder_.filePath("logo.png"));
    EXPECT_EQ(logo->GetPicture().size, QSize(50, 25));
    EXPECT_EQ(logo->TargetRect(), QRect(0, 0, 50, 25));

    // The view is a pixel narrower than the logo: compare what shows.
    const QSize device(DeviceSize(50), DeviceSize(25));
    const QImage sharp =
        Artwork("logo", device).copy(0, 0, DeviceSize(logo->width()), device.height());
    const double shown = Mismatch(Grab(logo), sharp, {0, 0});
    // The same view showing the 50 x 25 bitmap alone, as it scales it up.
    logo->SetPicture({Artwork("logo", {50, 25}), QSize(50, 25)});
    const double scaled = Mismatch(Grab(logo), sharp, {0, 0});
    EXPECT_LE(shown, kTolerance);
    EXPECT_LT(shown, scaled / 2);
}

TEST_F(SharpAtAnyScale, TheNotificationIconIsSharpAtTheSizesPanelsAskFor) {
    ASSERT_GT(Ratio(), 1.0) << "run under QT_SCALE_FACTOR above 1";
    const QIcon& icon = Form1->DatiTray.hIcon;
    const QIcon bitmap(QPixmap::fromImage(Artwork("vellamora", {64, 64})));
    const auto image = [](const QIcon& of, int logical) {
        return of.pixmap(QSize(logical, logical)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // Panels ask for 22 or 24 logical pixels; a StatusNotifierItem host is
    // sent the icon at each size it has up to 64, at an integer ratio from
    // the version for that ratio.
    const bool integerRatio = Ratio() == std::floor(Ratio());
    for (int logical : {22, 24, 32, 48, 64}) {
        if (logical > 32 && !integerRatio) continue;
        SCOPED_TRACE(logical);
        const QSize device(DeviceSize(logical), DeviceSize(logical));
        ASSERT_EQ(image(icon, logical).size(), device);
        const QImage sharp = Artwork("vellamora", device);
        const double shown = Mismatch(image(icon, logical), sharp, {0, 0});
        EXPECT_LE(shown, kTolerance);
        if (device.width() > 64) {  // else the 64 px bitmap is scaled down, which keeps it sharp
            // An icon never enlarges its pixmap: the bitmap, as a panel would
            // show it, is scaled up to the device size.
            const QImage blurry =
                image(bitmap, logical)
                    .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_LT(shown, Mismatch(blurry, sharp, {0, 0}) / 2);
        }
    }
}

}  // namespace
