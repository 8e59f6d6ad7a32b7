// The settings object: each key of the table read into its field or, under
// [desk], by its name, and each key and bound in the README's and the manual
// page's settings sections.

#include "platform/files/Settings.h"

#include "platform/app/StartComposition.h"
#include "platform/files/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

TEST(Settings, EveryKeyOfTheTableIsReadIntoItsField) {
    const QStringList deskKeys = platform::DeskKeys();
    std::vector<QString> asked;
    const platform::Settings settings = platform::ReadSettings(
        [&asked](const QString& section, const QString& key) {
            asked.push_back(section + "/" + key);
            return "valore di " + section + "/" + key;
        },
        deskKeys);
    const std::vector<platform::SettingsKey> keys = platform::SettingsKeys(deskKeys);
    ASSERT_EQ(asked.size(), keys.size());
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], QString(keys[i].section) + "/" + keys[i].key);
    EXPECT_EQ(settings.desktop, "valore di ini/desktop");
    ASSERT_EQ(settings.desk.size(), size_t(deskKeys.size()));
    for (const QString& key : deskKeys)
        EXPECT_EQ(settings.desk.at(key), "valore di desk/" + key) << key.toStdString();
}

// A key the file does not set is told from one it sets to nothing: a null
// [ini] value or an absent [desk] one, and an empty string.
TEST(Settings, AKeyTheFileDoesNotSetStaysNull) {
    const platform::Settings unset = platform::ReadSettings(
        [](const QString&, const QString&) { return QString(); }, platform::DeskKeys());
    EXPECT_TRUE(unset.desktop.isNull());
    EXPECT_TRUE(unset.desk.empty());
    const platform::Settings empty = platform::ReadSettings(
        [](const QString&, const QString& key) { return key == "fit" ? "" : QString(); },
        platform::DeskKeys());
    ASSERT_EQ(empty.desk.count("fit"), 1U);
    EXPECT_TRUE(empty.desk.at("fit").isEmpty() && !empty.desk.at("fit").isNull());
    EXPECT_EQ(empty.desk.size(), 1U);
}

QString SourceFile(const QString& relative) {
    return QDir::cleanPath(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../../" +
                           relative);
}

QString ReadText(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text from the first line matching start to the next matching end.
QString Between(const QString& text, const QString& start, const QString& end) {
    const QRegularExpression startLine(start, QRegularExpression::MultilineOption);
    const QRegularExpression endLine(end, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch from = startLine.match(text);
    if (!from.hasMatch()) return {};
    const QRegularExpressionMatch to = endLine.match(text, from.capturedEnd());
    return text.mid(from.capturedStart(),
                    to.hasMatch() ? to.capturedStart() - from.capturedStart() : -1);
}

// The manual page may be kept as a template of itself.
QString ManualPage() {
    const QString page = ReadText(SourceFile("packaging/vellamora.1"));
    return page.isEmpty() ? ReadText(SourceFile("packaging/vellamora.1.in")) : page;
}

TEST(Settings, TheReadmeAndTheManualPageListEveryKeyAndTheBound) {
    const std::map<const char*, QString> sections = {
        {"README", Between(ReadText(SourceFile("README.md")), "^## Settings file$", "^## ")},
        {"manual page", Between(ManualPage(), "^\\.I vellamora\\.ini$", "^\\.(TP|SH)")}};
    const QString bytes = QString("%1 KiB").arg(platform::kMaxIniFileBytes / 1024);
    const QString time =
        QString("%1 s").arg(double(platform::kIniFileTime.count()) / 1000.0, 0, 'g', 3);
    for (const auto& [what, text] : sections) {
        ASSERT_FALSE(text.isEmpty()) << what;
        for (const platform::SettingsKey& key : platform::SettingsKeys(platform::DeskKeys())) {
            EXPECT_TRUE(text.contains(QString("[%1]").arg(key.section))) << what << key.section;
            EXPECT_TRUE(text.contains(QRegularExpression(QString("\\b%1\\b").arg(key.key))))
                << what << " " << key.key.toStdString();
        }
        EXPECT_TRUE(text.contains(bytes)) << what << " " << bytes.toStdString();
        EXPECT_TRUE(text.contains(time)) << what << " " << time.toStdString();
    }
}

}  // namespace
