// The command line: what each set of arguments asks for, and where a path
// given on it starts the program.

#include "platform/app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::CommandLine;
using Action = CommandLine::Action;

namespace {

struct LineCase {
    const char* what;
    QStringList arguments;
    Action action;
    QString path;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class ReadingTheCommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadingTheCommandLine, GivesTheActionAndThePath) {
    const CommandLine line = platform::ReadCommandLine(GetParam().arguments);
    EXPECT_EQ(line.action, GetParam().action);
    EXPECT_EQ(line.path, GetParam().path);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ReadingTheCommandLine,
    testing::Values(
        LineCase{"nothing: run as always",                 {},                                       Action::Run,     ""},
        LineCase{"one path",                               {"mare.jpg"},                             Action::Run,     "mare.jpg"},
        LineCase{"help",                                   {"--help"},                               Action::Help,    ""},
        LineCase{"help wins over a path",                  {"mare.jpg", "-h"},                       Action::Help,    ""},
        LineCase{"version",                                {"--version"},                            Action::Version, ""},
        LineCase{"version, short",                         {"-v"},                                   Action::Version, ""},
        LineCase{"an unknown option",                      {"--fullscreen"},                         Action::Usage,   ""},
        LineCase{"two paths",                              {"a.jpg", "b.jpg"},                       Action::Usage,   ""},
        LineCase{"Qt's options are Qt's",                  {"-platform", "xcb", "-reverse", "a.jpg"}, Action::Run,     "a.jpg"},
        LineCase{"Qt's options with two dashes and =",     {"--style=Fusion", "a.jpg"},              Action::Run,     "a.jpg"},
        LineCase{"a lone dash is a name",                  {"-"},                                    Action::Run,     "-"},
        LineCase{"after -- a name may start with a dash",  {"--", "-mare.jpg"},                      Action::Run,     "-mare.jpg"}),
    [](const testing::TestParamInfo<LineCase>& i) { return "case" + std::to_string(i.index); });
// clang-format on

TEST(StartPlace, AFolderOrAPictureOfTheTableAndNothingElse) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Foto estate");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString picture = folder + "/mare.JPG";
    for (const QString& file : {picture, folder + "/nota.txt", folder + "/strano.gif"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder + "/finta.png"));  // a folder with a picture's name

    const platform::StartPlace none = platform::StartPlaceFor("");
    EXPECT_TRUE(none.folder.isEmpty() && none.picture.isEmpty() && !none.refused);

    const platform::StartPlace inFolder = platform::StartPlaceFor(folder);
    EXPECT_EQ(inFolder.folder, folder);
    EXPECT_TRUE(inFolder.picture.isEmpty());

    const platform::StartPlace withPicture = platform::StartPlaceFor(picture);
    EXPECT_EQ(withPicture.folder, folder);
    EXPECT_EQ(withPicture.picture, picture);

    // A relative path is taken from the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    EXPECT_EQ(platform::StartPlaceFor("mare.JPG").picture, picture);
    QDir::setCurrent(before);

    for (const QString& refused : {folder + "/nota.txt", folder + "/strano.gif",
                                   folder + "/manca.jpg", folder + "/finta.png/"}) {
        const platform::StartPlace place = platform::StartPlaceFor(refused);
        if (refused.endsWith('/')) {
            EXPECT_FALSE(place.refused) << "a folder is a folder, whatever its name";
            continue;
        }
        EXPECT_TRUE(place.refused) << refused.toStdString();
        EXPECT_TRUE(place.folder.isEmpty() && place.picture.isEmpty());
    }
}

TEST(CommandLineTexts, HelpAndUsageNameTheProgramAndTheArguments) {
    EXPECT_EQ(platform::UsageText("vellamora"), "Uso: vellamora [IMMAGINE | CARTELLA]\n");
    EXPECT_TRUE(platform::HelpText("vellamora").startsWith(platform::UsageText("vellamora")));
    EXPECT_TRUE(platform::HelpText("vellamora").contains("--version"));
    EXPECT_TRUE(platform::VersionText().startsWith("vellamora 1."));
}

}  // namespace
