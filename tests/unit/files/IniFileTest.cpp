#include "platform/files/IniFile.h"

#include "ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

using platform::FindIniValue;

TEST(IniFile, MatchesSectionAndKeyWithoutCaseAndTrimsTheValue) {
    const QString text =
        "; settings\r\n[altro]\r\ndesktop=no\r\n[INI]\r\n  DeskTop =  C:\\img\\mare.jpg  \r\n";
    EXPECT_EQ(FindIniValue(text, "ini", "desktop"), "C:\\img\\mare.jpg");
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=\"/home/a b.png\"\n", "ini", "desktop"),
              "/home/a b.png");
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=a=b\n", "ini", "desktop"), "a=b");
    EXPECT_TRUE(FindIniValue(text, "ini", "missing").isNull());
    EXPECT_TRUE(FindIniValue(text, "nessuna", "desktop").isNull());
    EXPECT_TRUE(FindIniValue("desktop=x\n", "ini", "desktop").isNull());
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=\n", "ini", "desktop"), "");
}

TEST(IniFile, CutsALongValueToTheBuffer) {
    const QString value(5000, 'x');
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=" + value, "ini", "desktop").size(), 2047);
}

TEST(IniFile, AMissingFileGivesTheDefault) {
    QTemporaryDir dir;
    EXPECT_EQ(platform::IniFile(dir.filePath("none.ini")).ReadString("ini", "desktop", ""), "");
    EXPECT_EQ(platform::IniFile(dir.path()).ReadString("ini", "desktop", "d"), "d");
}

TEST(IniFile, ReadsAFileWrittenOnWindows) {
    QTemporaryDir dir;
    QFile file(dir.filePath("v.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[ini]\r\ndesktop=C:\\Immagini\\caff\xE8.jpg\r\n");  // Windows-1252
    file.close();
    EXPECT_EQ(platform::IniFile(file.fileName()).ReadString("ini", "desktop", ""),
              QString::fromUtf8("C:\\Immagini\\caff\u00E8.jpg"));
}

TEST(IniFile, SettingsFileIsTheExecutableWithIni) {
    EXPECT_EQ(platform::SettingsFileName("/opt/vellamora/vellamora"),
              "/opt/vellamora/vellamora.ini");
    EXPECT_EQ(platform::SettingsFileName("/opt/v.1/vellamora"), "/opt/v.1/vellamora.ini");
    EXPECT_EQ(platform::SettingsFileName("/opt/bin/vellamora.exe"), "/opt/bin/vellamora.ini");
}

// Sets environment variables for the length of a test, then puts them back.
class Environment {
public:
    void Set(const char* name, const char* value) {
        saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

struct PlacesCase {
    const char* what;
    const char* configHome;  // nullptr: unset
    const char* configDirs;
    QStringList after;  // the places after the one beside the executable
};

TEST(SettingsFilePlaces, BesideTheExecutableThenTheXdgFolders) {
    const QString home = QDir::homePath();
    // clang-format off
    const PlacesCase cases[] = {
        {"defaults",                     nullptr,      nullptr,           {home + "/.config/vellamora/vellamora.ini", "/etc/xdg/vellamora/vellamora.ini"}},
        {"both set",                     "/srv/conf/", "/a:/b/c",         {"/srv/conf/vellamora/vellamora.ini", "/a/vellamora/vellamora.ini", "/b/c/vellamora/vellamora.ini"}},
        {"empty means the default",      "",           "",                {home + "/.config/vellamora/vellamora.ini", "/etc/xdg/vellamora/vellamora.ini"}},
        {"relative folders are ignored", "conf",       "rel::/etc/altro", {home + "/.config/vellamora/vellamora.ini", "/etc/altro/vellamora/vellamora.ini"}},
    };
    // clang-format on
    for (const PlacesCase& c : cases) {
        Environment env;
        env.Set("XDG_CONFIG_HOME", c.configHome);
        env.Set("XDG_CONFIG_DIRS", c.configDirs);
        const QStringList places = platform::SettingsFilePlaces("/opt/v/vellamora");
        EXPECT_EQ(places, QStringList{"/opt/v/vellamora.ini"} + c.after) << c.what;
    }
}

TEST(SettingsFilePlaces, TheFirstThatHoldsAFileIsRead) {
    QTemporaryDir dir;
    Environment env;
    env.Set("XDG_CONFIG_HOME", qPrintable(dir.filePath("home")));
    env.Set("XDG_CONFIG_DIRS", qPrintable(dir.filePath("etc1") + ":" + dir.filePath("etc2")));
    const QString exe = dir.filePath("bin/vellamora");
    const QString beside = dir.filePath("bin/vellamora.ini");
    const QString user = dir.filePath("home/vellamora/vellamora.ini");
    const QString system = dir.filePath("etc2/vellamora/vellamora.ini");
    auto make = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    EXPECT_EQ(platform::FindSettingsFile(exe), beside) << "none: the one beside";
    ASSERT_TRUE(make(system));
    ASSERT_TRUE(
        QDir().mkpath(dir.filePath("etc1/vellamora/vellamora.ini")));  // a folder is no file
    EXPECT_EQ(platform::FindSettingsFile(exe), system);
    ASSERT_TRUE(make(user));
    EXPECT_EQ(platform::FindSettingsFile(exe), user);
    ASSERT_TRUE(make(beside));
    EXPECT_EQ(platform::FindSettingsFile(exe), beside);
}

// A settings file of 200 MB, mostly a hole that reads as NUL bytes: one line
// of 200 MB, before the key or as its value.
struct HugeIni {
    const char* what;
    QByteArray head;
    QByteArray tail;
    qsizetype valueSize;
};

TEST(IniFile, AHugeFileIsReadWithinBoundedMemory) {
    const HugeIni cases[] = {
        {"a huge line before the key", "[ini]\r\n", "\r\ndesktop=mare.jpg\r\n", 8},
        {"a huge value", "[ini]\r\ndesktop=", "\r\n", platform::kProfileBufferSize - 1},
        {"a huge line in another section", "[altro]\r\n", "\r\n[ini]\r\ndesktop=mare.jpg", 8}};
    constexpr qint64 kHole = qint64(200) << 20;
    for (const HugeIni& c : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath("v.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.head);
        file.seek(kHole);
        file.write(c.tail);
        file.close();
        const ChildOutcome outcome = RunInChild([&] {
            const QString value =
                platform::IniFile(file.fileName()).ReadString("ini", "desktop", "nessuno");
            return int(value.size() == c.valueSize && (c.valueSize != 8 || value == "mare.jpg"));
        });
        EXPECT_EQ(outcome.code, 1) << c.what;
        EXPECT_LT(outcome.extraPeakKilobytes, 64 * 1024) << c.what;
    }
}
