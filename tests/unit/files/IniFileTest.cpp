/*
 * Follows a setting from the choice of its file to its value: the candidate places are tried in
 * order, the chosen file is read within bounds, and the section and key are looked up in its text.
 * A file that is missing, too large or not regular yields the caller's default instead of an
 * error. The later tests cover the waiting itself, with work held on a gate so that a blocked read
 * can be started, abandoned and released at will. Tests that change environment variables do it
 * through a guard object, because the whole process shares them.
 */
#include "platform/files/IniFile.h"

#include "ChildProcess.h"
#include "platform/files/BoundedRead.h"
#include "platform/files/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using platform::FindIniValue;

TEST(IniFile, MatchesSectionAndKeyWithoutCaseAndTrimsTheValue) {
    const QString text =
        "; settings\r\n[altro]\r\ndesktop=no\r\n[INI]\r\n  DeskTop =  C:\\img\\mare.jpg  \r\n";
    EXPECT_EQ(FindIniValue(text, "ini", "desktop"), "C:\\img\\mare.jpg");
    // One enclosing pair of quotes is dropped, while the space inside the path stays.
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=\"/home/a b.png\"\n", "ini", "desktop"),
              "/home/a b.png");
    // Only the first equals sign splits key from value, so "desktop=a=b" gives "a=b".
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=a=b\n", "ini", "desktop"), "a=b");
    // Null reports a key that was not found: absent from its section, in a section that does not
    // exist, or written above the first section header.
    EXPECT_TRUE(FindIniValue(text, "ini", "missing").isNull());
    EXPECT_TRUE(FindIniValue(text, "nessuna", "desktop").isNull());
    EXPECT_TRUE(FindIniValue("desktop=x\n", "ini", "desktop").isNull());
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=\n", "ini", "desktop"), "");
}

// The value also ends the text with no newline after it, so an unterminated last line must still
// be found before its 5000 characters are cut to 2047.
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
    // The byte E8 followed by a full stop is not valid UTF-8, so the expected letter appears only
    // if the reader takes it as a single-byte encoding.
    file.write("[ini]\r\ndesktop=C:\\Immagini\\caff\xE8.jpg\r\n");  // Windows-1252
    file.close();
    EXPECT_EQ(platform::IniFile(file.fileName()).ReadString("ini", "desktop", ""),
              QString::fromUtf8("C:\\Immagini\\caff\u00E8.jpg"));
}

TEST(IniFile, SettingsFileIsTheExecutableWithIni) {
    EXPECT_EQ(platform::SettingsFileName("/opt/vellamora/vellamora"),
              "/opt/vellamora/vellamora.ini");
    // The dot in the folder name must not be taken for the start of an extension; only the last
    // part of the path counts.
    EXPECT_EQ(platform::SettingsFileName("/opt/v.1/vellamora"), "/opt/v.1/vellamora.ini");
    EXPECT_EQ(platform::SettingsFileName("/opt/bin/vellamora.exe"), "/opt/bin/vellamora.ini");
}

// Sets environment variables for the length of a test, then puts them back.
class Environment {
public:
    void Set(const char* name, const char* value) {
        // Whether the variable was set is kept apart from its value, since an empty variable and
        // an unset one are restored differently. This must run before the change below.
        saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~Environment() {
        // Undone last to first, so a name set twice gets back its oldest value: from A to 1 to 2,
        // the destructor restores 1 and then A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive the guard; the callers pass string
        // literals.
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
        // Made anew in each round, so its destructor restores the variables before the next case
        // saves them.
        Environment env;
        env.Set("XDG_CONFIG_HOME", c.configHome);
        env.Set("XDG_CONFIG_DIRS", c.configDirs);
        // In the last case "rel::/etc/altro" splits into "rel", an empty part and "/etc/altro",
        // and only the absolute one is kept; the relative "conf" falls back to the default under
        // the home folder.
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
    // Creates the parent folders and then an empty file: existing is enough to be chosen, whatever
    // the file holds.
    auto make = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    };
    EXPECT_EQ(platform::FindSettingsFile(exe), beside) << "none: the one beside";
    // Files are added from the last place to the first, so each new one must win over those
    // already there.
    ASSERT_TRUE(make(system));
    ASSERT_TRUE(
        QDir().mkpath(dir.filePath("etc1/vellamora/vellamora.ini")));  // a folder is no file
    EXPECT_EQ(platform::FindSettingsFile(exe), system);
    ASSERT_TRUE(make(user));
    EXPECT_EQ(platform::FindSettingsFile(exe), user);
    ASSERT_TRUE(make(beside));
    EXPECT_EQ(platform::FindSettingsFile(exe), beside);
}

// A settings file of 200 MB: past the bound it counts as missing, whatever
// it holds and wherever the key is in it, and costs no memory to refuse.
struct HugeIni {
    const char* what;
    QByteArray head;
    QByteArray line;  // repeated to 200 MB after the head (empty: a hole of NUL bytes)
};

TEST(IniFile, AHugeFileCountsAsMissingWithinBoundedMemory) {
    const HugeIni cases[] = {
        {"the key, then a hole", "[ini]\r\ndesktop=mare.jpg\r\n", ""},
        {"the key, then k=v lines", "[ini]\r\ndesktop=mare.jpg\r\n", "chiave=valore\r\n"},
        {"newlines only", "", "\n"},
        {"a huge value", "[ini]\r\ndesktop=", ""}};
    constexpr qint64 kSize = qint64(200) << 20;
    for (const HugeIni& c : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath("v.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.head);
        if (c.line.isEmpty()) {
            ASSERT_TRUE(file.resize(kSize));
        } else {
            // Whole lines filling at most 1 MiB: the 15-byte line is repeated 69905 times, giving
            // 1048575 bytes, so the file grows in few writes.
            const QByteArray block = c.line.repeated((1 << 20) / c.line.size());
            while (file.size() < kSize) ASSERT_EQ(file.write(block), block.size());
        }
        file.close();
        // Run in a child so that the peak memory measured is not mixed with what this process
        // already used. The code is 1 when the default came back.
        const ChildOutcome outcome = RunInChild([&] {
            return int(platform::IniFile(file.fileName()).ReadString("ini", "desktop", "nessuno") ==
                       "nessuno");
        });
        EXPECT_EQ(outcome.code, 1) << c.what;
        // The limit is 16 MiB, far under the file's 200, so loading the whole file before refusing
        // it would fail here.
        EXPECT_LT(outcome.extraPeakKilobytes, 16 * 1024) << c.what;
    }
}

// Regular files up to the bound are read; anything else counts as missing.
TEST(IniFile, ReadsOnlyARegularFileWithinTheBound) {
    QTemporaryDir dir;
    const QByteArray key = "[ini]\r\ndesktop=mare.jpg\r\n";
    // Pads to exactly the given size with semicolons on a line of their own, which leaves the
    // value intact. The size must not be less than that of the key text, and the file is closed on
    // return, before anything reads it.
    auto make = [&](const QString& name, qsizetype size) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(key + QByteArray(size - key.size(), ';'));
        return file.fileName();
    };
    const QString fifo = dir.filePath("fifo.ini");
    // Nobody ever writes to this fifo, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* what;
        QString fileName;
        QString value;
    };
    const Case cases[] = {
        {"at the bound", make("pieno.ini", platform::kMaxIniFileBytes), "mare.jpg"},
        {"one byte past it", make("oltre.ini", platform::kMaxIniFileBytes + 1), "nessuno"},
        {"a fifo, which must not hold the read", fifo, "nessuno"},
        {"a device that never ends", "/dev/zero", "nessuno"},
        {"a folder", dir.path(), "nessuno"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IniFile(c.fileName).ReadString("ini", "desktop", "nessuno"), c.value)
            << c.what;
}

// A gate that a stand-in for a blocked read waits on until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> calls{0};
    std::atomic<bool> ended{false};

    void Pass() {
        ++calls;
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked before sleeping, so work that arrives after the gate was opened
        // passes at once.
        opened.wait(lock, [this] { return open; });
        ended = true;
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
};

// Polls every 10 ms for about 10 seconds at most, and returns as soon as the condition holds.
bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000; ++i) {
        if (condition()) return true;
        QThread::msleep(10);
    }
    return false;
}

TEST(BoundedRead, WorkPastTheBoundIsAbandonedNotWaitedFor) {
    // Shared, and captured by value below, because abandoned work may still be using the gate
    // after its caller has gone on.
    auto gate = std::make_shared<Gate>();
    const std::optional<int> result =
        platform::WaitAtMost<int>(std::chrono::milliseconds(20), [gate] {
            gate->Pass();
            return 7;
        });
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(gate->ended) << "the caller went on while the work was still blocked";
    gate->Open();
    EXPECT_TRUE(Eventually([&] { return gate->ended.load(); }));
    EXPECT_EQ(platform::WaitAtMost<int>(std::chrono::seconds(10), [] { return 7; }), 7);
    // An exception thrown by the work reaches the caller as an empty result, the same as running
    // out of time.
    EXPECT_FALSE(platform::WaitAtMost<int>(std::chrono::seconds(10), []() -> int {
                     throw std::runtime_error("letta male");
                 }).has_value());
}

TEST(BoundedRead, AFileWhoseReadIsStillBlockedIsNotReadAgain) {
    auto gate = std::make_shared<Gate>();
    const platform::FileReader blocked = [gate](const QByteArray&, qsizetype) {
        gate->Pass();
        return std::optional<QByteArray>("letto");
    };
    const platform::FileReader ready = [](const QByteArray& name, qsizetype) {
        return std::optional<QByteArray>(name);
    };
    const std::chrono::milliseconds shortly(20), longWait(10000);
    EXPECT_FALSE(platform::ReadWithin("/rete/v.ini", 100, shortly, blocked));
    // The read is still blocked: the same file counts as missing at once,
    // without a second read that would block as well.
    EXPECT_FALSE(platform::ReadWithin("/rete/v.ini", 100, longWait, blocked));
    // One call in all: the second request was refused without invoking its reader.
    EXPECT_EQ(gate->calls, 1);
    // The refusal is per file name, so another path is read while the first is still stuck.
    EXPECT_EQ(platform::ReadWithin("/altro/v.ini", 100, longWait, ready), "/altro/v.ini");
    gate->Open();
    // Retried because the released read finishes on its own time; until then the name is still
    // refused, even with a reader that answers.
    EXPECT_TRUE(Eventually([&] {
        return platform::ReadWithin("/rete/v.ini", 100, longWait, ready).has_value();
    })) << "once the blocked read has ended the file is read again";
    // One read after another of a file that answers: none is refused.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(platform::ReadWithin("/locale/v.ini", 100, longWait, ready), "/locale/v.ini");
}
