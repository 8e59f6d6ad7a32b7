/*
 * Checks the ini lookup on text in memory through FindIniValue, then on real files through
 * IniFile, and the rule that names the settings file. The huge-file test reads in a forked child,
 * so that the peak memory measured is that of the read alone.
 */
#include "platform/IniFile.h"

#include "ChildProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::FindIniValue;

TEST(IniFile, MatchesSectionAndKeyWithoutCaseAndTrimsTheValue) {
    // The same key stands in [altro] with another value, so a lookup that ignored sections would
    // return "no".
    const QString text = "; settings\r\n[altro]\r\ndesktop=no\r\n[INI]\r\n  DeskTop =  C:\\img\\mare.jpg  \r\n";
    EXPECT_EQ(FindIniValue(text, "ini", "desktop"), "C:\\img\\mare.jpg");
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=\"/home/a b.png\"\n", "ini", "desktop"), "/home/a b.png");
    // Only the first '=' separates key from value; later ones belong to the value.
    EXPECT_EQ(FindIniValue("[ini]\ndesktop=a=b\n", "ini", "desktop"), "a=b");
    EXPECT_TRUE(FindIniValue(text, "ini", "missing").isNull());
    EXPECT_TRUE(FindIniValue(text, "nessuna", "desktop").isNull());
    // A key above the first section header belongs to no section.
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
    // The path is a directory, which cannot be read as a file, so the default comes back.
    EXPECT_EQ(platform::IniFile(dir.path()).ReadString("ini", "desktop", "d"), "d");
}

TEST(IniFile, ReadsAFileWrittenOnWindows) {
    QTemporaryDir dir;
    QFile file(dir.filePath("v.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[ini]\r\ndesktop=C:\\Immagini\\caff\xE8.jpg\r\n");  // Windows-1252
    // A lone E8 byte before '.' is not valid UTF-8, so the text has to be read as Windows-1252.
    file.close();
    EXPECT_EQ(platform::IniFile(file.fileName()).ReadString("ini", "desktop", ""),
              QString::fromUtf8("C:\\Immagini\\caff\u00E8.jpg"));
}

TEST(IniFile, SettingsFileIsTheExecutableWithIni) {
    EXPECT_EQ(platform::SettingsFileName("/opt/vellamora/vellamora"), "/opt/vellamora/vellamora.ini");
    // The dot in the folder name must not be taken for the start of an extension.
    EXPECT_EQ(platform::SettingsFileName("/opt/v.1/vellamora"), "/opt/v.1/vellamora.ini");
    EXPECT_EQ(platform::SettingsFileName("/opt/bin/vellamora.exe"), "/opt/bin/vellamora.ini");
}

// A settings file of 200 MB, mostly a hole that reads as NUL bytes: one line
// of 200 MB, before the key or as its value.
struct HugeIni {
    const char* what;
    QByteArray head;
    QByteArray tail;
    // The expected length; 8 is that of "mare.jpg" and also makes the test compare the text
    // itself.
    qsizetype valueSize;
};

TEST(IniFile, AHugeFileIsReadWithinBoundedMemory) {
    const HugeIni cases[] = {{"a huge line before the key", "[ini]\r\n", "\r\ndesktop=mare.jpg\r\n", 8},
                             {"a huge value", "[ini]\r\ndesktop=", "\r\n", platform::kProfileBufferSize - 1},
                             {"a huge line in another section", "[altro]\r\n", "\r\n[ini]\r\ndesktop=mare.jpg", 8}};
    constexpr qint64 kHole = qint64(200) << 20;
    for (const HugeIni& c : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath("v.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.head);
        // Seeking past the end before writing leaves the hole, so the tail starts at 200 MiB while
        // little is written.
        file.seek(kHole);
        file.write(c.tail);
        file.close();
        const ChildOutcome outcome = RunInChild([&] {
            const QString value = platform::IniFile(file.fileName()).ReadString("ini", "desktop", "nessuno");
            // The child reports through its exit code: 1 for a match, 0 for a mismatch, 99 for an
            // exception.
            return int(value.size() == c.valueSize && (c.valueSize != 8 || value == "mare.jpg"));
        });
        EXPECT_EQ(outcome.code, 1) << c.what;
        // 64 MiB is under a third of the file, so loading it whole would fail here.
        EXPECT_LT(outcome.extraPeakKilobytes, 64 * 1024) << c.what;
    }
}
