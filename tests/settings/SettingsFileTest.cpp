// The settings file lies beside the executable, so this test has an
// executable of its own: the other tests, run in parallel, never see it.

#include "../integration/AppFixture.h"

#include "platform/files/IniFile.h"
#include "platform/files/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString SettingsFile() {
    return platform::SettingsFileName(QCoreApplication::applicationFilePath());
}

class SettingsFileTest : public AppFixture {
protected:
    void SetUp() override {}  // the program starts once the file is written
    void TearDown() override {
        QFile::remove(SettingsFile());
        AppFixture::TearDown();
    }

    void StartWith(const QByteArray& settings) {
        QFile ini(SettingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(settings);
        ini.close();
        Start();
    }

    // The program's start, which SetUp() above leaves to each test.
    void Start() { AppFixture::SetUp(); }
};

}  // namespace

TEST_F(SettingsFileTest, NamesTheDefaultPicture) {
    StartWith("[Ini]\r\nDESKTOP = C:\\img\\mare.jpg \r\n");
    EXPECT_EQ(Form1->Edit1->text(), "C:\\img\\mare.jpg");
    EXPECT_FALSE(Form2->isVisible());  // nothing is composed until asked
}

TEST_F(SettingsFileTest, WithoutTheKeyThePathStartsEmpty) {
    StartWith("[ini]\r\nsfondo=mare.jpg\r\n");
    EXPECT_EQ(Form1->Edit1->text(), "");
}

TEST_F(SettingsFileTest, WithoutOneBesideTheUsersConfigurationIsRead) {
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ASSERT_TRUE(QDir(config.path()).mkpath("vellamora"));
    QFile ini(config.filePath("vellamora/vellamora.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ini]\ndesktop=/home/anna/mare.jpg\n");
    ini.close();
    Start();
    EXPECT_EQ(Form1->Edit1->text(), "/home/anna/mare.jpg");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(SettingsFileTest, PastTheBoundTheFileCountsAsMissing) {
    const QByteArray key = "[ini]\r\ndesktop=/home/anna/mare.jpg\r\n";
    const QByteArray comments = "; " + QByteArray(platform::kMaxIniFileBytes, 'x');
    StartWith(key + comments.left(platform::kMaxIniFileBytes + 1 - key.size()));
    EXPECT_EQ(Form1->Edit1->text(), "") << "one byte past the bound";
    app_.reset();
    StartWith(key + comments.left(platform::kMaxIniFileBytes - key.size()));
    EXPECT_EQ(Form1->Edit1->text(), "/home/anna/mare.jpg") << "at the bound";
}
