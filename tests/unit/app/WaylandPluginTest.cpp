// Qt's Wayland platform, where only Wayland is offered: when the program
// needs it, and whether a folder of Qt's platform plugins holds it.

#include "platform/app/WaylandPlugin.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets the display variables for the length of a test, then puts them back.
class DisplayVariables {
public:
    // The Wayland display comes first here, then X11, then the platform; nullptr unsets a
    // variable.
    DisplayVariables(const char* wayland, const char* x11, const char* platform) {
        Set("WAYLAND_DISPLAY", wayland);
        Set("DISPLAY", x11);
        Set("QT_QPA_PLATFORM", platform);
    }
    ~DisplayVariables() {
        // Each name was saved once, so the order of putting them back does not matter.
        for (const Saved& s : saved_)
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
    }
    DisplayVariables(const DisplayVariables&) = delete;
    DisplayVariables& operator=(const DisplayVariables&) = delete;

private:
    // wasSet keeps an unset variable apart from an empty one, which qgetenv alone cannot do.
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    void Set(const char* name, const char* value) {
        // The old state has to be noted before the lines below overwrite it.
        saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    std::vector<Saved> saved_;
};

// The three variables of one environment, and whether Wayland is then the only thing offered. An
// empty string and nullptr are different inputs here.
struct OfferCase {
    const char* what;
    const char* wayland;  // nullptr: unset
    const char* x11;
    const char* platform;
    bool onlyWayland;
};

// GoogleTest finds this by the argument's type and prints the case's words in a failure, in place
// of the bytes of the struct.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.what; }

class WhatIsOffered : public testing::TestWithParam<OfferCase> {};

TEST_P(WhatIsOffered, OnlyWaylandWithoutX11OrAChosenPlatform) {
    const OfferCase& c = GetParam();
    // Needs a name: an unnamed temporary would put the variables back before the question is
    // asked.
    const DisplayVariables variables(c.wayland, c.x11, c.platform);
    EXPECT_EQ(platform::OnlyWaylandOffered(), c.onlyWayland);
}

// An empty variable counts as one not set: an empty DISPLAY still leaves only Wayland, and an
// empty WAYLAND_DISPLAY offers nothing. Naming any platform gives false, even "wayland" itself.
// The tests are called case0 to case7 because GoogleTest allows only letters, digits and
// underscores in these names, and the descriptions have spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, WhatIsOffered,
    testing::Values(OfferCase{"only Wayland", "wayland-0", nullptr, nullptr, true},
                    OfferCase{"Wayland, DISPLAY empty", "wayland-0", "", nullptr, true},
                    OfferCase{"Wayland with XWayland", "wayland-0", ":0", nullptr, false},
                    OfferCase{"Wayland, a platform chosen", "wayland-0", nullptr, "offscreen",
                              false},
                    OfferCase{"Wayland asked for", "wayland-0", nullptr, "wayland", false},
                    OfferCase{"only X11", nullptr, ":0", nullptr, false},
                    OfferCase{"WAYLAND_DISPLAY empty", "", nullptr, nullptr, false},
                    OfferCase{"nothing", nullptr, nullptr, nullptr, false}),
    [](const testing::TestParamInfo<OfferCase>& i) { return "case" + std::to_string(i.index); });

// The file names put in one folder, and whether they make it a folder with the Wayland platform.
struct PluginCase {
    const char* what;
    QStringList files;  // in a folder of platform plugins
    bool holds;
};

void PrintTo(const PluginCase& c, std::ostream* os) { *os << c.what; }

class APluginFolder : public testing::TestWithParam<PluginCase> {};

TEST_P(APluginFolder, HoldsTheWaylandPlatformOrNot) {
    QTemporaryDir empty, plugins;
    // Opening for writing creates each file, and it closes at the end of its round. The files stay
    // empty, so the answer has to come from their names.
    for (const QString& name : GetParam().files) {
        QFile file(plugins.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Never created. It goes first in the list, with an empty folder second, so a search that
    // stopped at either would miss the plugin in the third and fail the cases that expect true.
    const QString missing = empty.filePath("missing");
    EXPECT_EQ(platform::HoldsWaylandPlugin({missing, empty.path(), plugins.path()}),
              GetParam().holds);
}

// Either Wayland file is enough by itself, and other plugins beside it do no harm.
// "libqwayland-generic.so.debug" begins like a plugin but does not end in ".so", so it must not
// count.
INSTANTIATE_TEST_SUITE_P(
    Table, APluginFolder,
    testing::Values(PluginCase{"the generic one", {"libqxcb.so", "libqwayland-generic.so"}, true},
                    PluginCase{"the EGL one", {"libqwayland-egl.so"}, true},
                    PluginCase{"X11 and offscreen only", {"libqxcb.so", "libqoffscreen.so"}, false},
                    PluginCase{"no plugin", {}, false},
                    PluginCase{"not a plugin", {"libqwayland-generic.so.debug"}, false}),
    [](const testing::TestParamInfo<PluginCase>& i) { return "case" + std::to_string(i.index); });

TEST(WaylandPlugin, QtsOwnFoldersHoldTheInstalledPlatforms) {
    // The offscreen platform the tests run on is found where the program looks.
    QStringList offscreen;
    // One folder holding the file is enough; the others may lack it or not exist.
    for (const QString& folder : platform::PlatformPluginFolders())
        if (QFile::exists(folder + "/libqoffscreen.so")) offscreen << folder;
    EXPECT_FALSE(offscreen.isEmpty())
        << "looked in " << qPrintable(platform::PlatformPluginFolders().join(' '));
}

TEST(WaylandPlugin, TheMissingPluginIsOneItalianLineNamingThePackage) {
    // The display's name is set here because the text has to repeat it.
    const DisplayVariables variables("wayland-1", nullptr, nullptr);
    const QString text = platform::NoWaylandPluginText("vellamora");
    EXPECT_TRUE(text.startsWith("vellamora: ")) << qPrintable(text);
    EXPECT_TRUE(text.contains("wayland-1")) << qPrintable(text);
    EXPECT_TRUE(text.contains("qt6-wayland")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith('\n'));
    // Together with the check above, a count of one means the only line break is the last
    // character.
    EXPECT_EQ(text.count('\n'), 1);
}

// With DISPLAY set and no Wayland display, the plugin is not needed, so the answer must be true
// whether or not it is installed.
TEST(WaylandPlugin, NeededOnlyWhereOnlyWaylandIsOffered) {
    const DisplayVariables variables(nullptr, ":0", nullptr);
    EXPECT_TRUE(platform::WaylandPluginFoundWhereNeeded("vellamora"));
}

}  // namespace
