// Making the application: the platform chosen from the environment, and the
// folder the program starts in.

#include "platform/app/StartUp.h"

#include "ChildProcess.h"
#include "WithoutReadOverride.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets the display variables for one case, and puts them back after it.
class DisplayVariables {
public:
    // The arguments follow the order DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM; nullptr leaves a
    // variable unset for the case.
    DisplayVariables(const char* display, const char* wayland, const char* platform) {
        // Everything is saved before the first change, in the order of kNames, because the
        // destructor pairs saved_[i] with kNames[i].
        for (const char* name : kNames)
            saved_.push_back({qEnvironmentVariableIsSet(name), qgetenv(name)});
        Set("DISPLAY", display);
        Set("WAYLAND_DISPLAY", wayland);
        Set("QT_QPA_PLATFORM", platform);
    }
    ~DisplayVariables() {
        // The flag is needed because qgetenv gives an empty value both for an unset variable and
        // for one set to "". Only the unset one is removed again.
        for (size_t i = 0; i < saved_.size(); ++i)
            Set(kNames[i], saved_[i].first ? saved_[i].second.constData() : nullptr);
    }
    // A copy would put the variables back a second time, at the end of its own life.
    DisplayVariables(const DisplayVariables&) = delete;
    DisplayVariables& operator=(const DisplayVariables&) = delete;

private:
    static void Set(const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::pair<bool, QByteArray>> saved_;
};

// One row of the table: three variables going in, then what DisplayNamed() must answer and what
// PreferX11WhereOffered() must leave behind. In "Wayland alone" a display is named, yet
// QT_QPA_PLATFORM stays unset.
struct PlatformCase {
    const char* what;
    const char* display;  // nullptr: unset
    const char* wayland;
    const char* platform;
    bool named;
    const char* chosen;  // QT_QPA_PLATFORM afterwards (nullptr: unset)
};

TEST(MakingTheApplication, X11WhereItIsOfferedUnlessAPlatformIsNamed) {
    // clang-format off
    const PlatformCase cases[] = {
        {"nothing",                nullptr, nullptr,     nullptr,     false, nullptr},
        {"X11 alone",              ":1",    nullptr,     nullptr,     true,  "xcb"},
        {"Wayland with XWayland",  ":1",    "wayland-0", nullptr,     true,  "xcb"},
        {"Wayland alone",          nullptr, "wayland-0", nullptr,     true,  nullptr},
        {"the platform named",     ":1",    "wayland-0", "wayland",   true,  "wayland"},
        {"a platform, no display", nullptr, nullptr,     "offscreen", true,  "offscreen"},
    };
    // clang-format on
    for (const PlatformCase& c : cases) {
        // Made anew in each round, so its destructor also undoes what PreferX11WhereOffered()
        // wrote before the next case begins.
        const DisplayVariables variables(c.display, c.wayland, c.platform);
        // Asked before PreferX11WhereOffered(), which may itself set QT_QPA_PLATFORM: a named
        // platform counts even without a display, as the "offscreen" row shows.
        EXPECT_EQ(platform::DisplayNamed(), c.named) << c.what;
        platform::PreferX11WhereOffered();
        EXPECT_EQ(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"), c.chosen != nullptr) << c.what;
        if (c.chosen) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.chosen) << c.what;
        }
    }
}

TEST(MakingTheApplication, TheProgramStartsInTheFolderGivenOrInThePicturesFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Foto");
    const QString locked = dir.filePath("chiusa");
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(locked));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder + "/mare.png"));
    // With no permission left, not even the owner can list or enter the folder.
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    // Each start in a child: the working folder is the whole process's.
    auto startsIn = [](const QString& path, const QString& expectedFolder, bool refused) {
        // The child answers with a number: 1 when folder and refusal are both as expected, 0 when
        // either differs, 2 when the capabilities could not be given up and the check would prove
        // nothing.
        return RunInChild([&] {
                   if (!GiveUpReadOverride()) return 2;
                   const QString before = QDir::currentPath();
                   const platform::StartPlace place = platform::EnterStartPlace(path);
                   const QString now = QDir::currentPath();
                   // An empty expectedFolder stands for the folder the child was in before the
                   // call.
                   return int(place.refused == refused &&
                              now == (expectedFolder.isEmpty() ? before : expectedFolder));
               })
            .code;
    };
    EXPECT_EQ(startsIn("", "", false), 1) << "no path: where it was started";
    EXPECT_EQ(startsIn(folder, folder, false), 1);
    EXPECT_EQ(startsIn(folder + "/mare.png", folder, false), 1);
    EXPECT_EQ(startsIn(locked, "", true), 1) << "a folder it cannot read: where it was started";
    // The folder of the missing picture exists and can be read, but the start is still refused and
    // the working folder does not move there.
    EXPECT_EQ(startsIn(folder + "/manca.png", "", true), 1);
    // The owner's rights come back before the temporary folder is removed with its contents at the
    // end of the test.
    ASSERT_TRUE(
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

TEST(MakingTheApplication, EnteringAFolderThatIsGoneFails) {
    QTemporaryDir dir;
    // An empty path asks for no move and counts as success.
    EXPECT_TRUE(platform::EnterFolder(""));
    EXPECT_FALSE(platform::EnterFolder(dir.filePath("manca")));
}

}  // namespace
