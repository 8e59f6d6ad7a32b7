// The command line: what each set of arguments asks for, and where a path
// given on it starts the program.

#include "platform/app/CommandLine.h"
#include "platform/core/TextCodec.h"

#include "ChildProcess.h"
#include "FileFixtures.h"
#include "WithoutReadOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::CommandLine;
using Action = CommandLine::Action;

namespace {

// One row: the arguments without the program's name, and the action and path they must give. The
// path is expected empty whenever the action is not Run.
struct LineCase {
    const char* what;
    QStringList arguments;
    Action action;
    QString path;
};

// Lets GoogleTest name a failing row by its description.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class ReadingTheCommandLine : public testing::TestWithParam<LineCase> {};

// Checks the path also for rows that ask for help, the version or the usage: "mare.jpg -h" must
// give Help and no path, so a caller finds no leftover picture there.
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
    // The extension is in capitals on purpose: it must be recognised without regard to case.
    const QString picture = folder + "/mare.JPG";
    for (const QString& file : {picture, folder + "/nota.txt", folder + "/strano.gif"}) {
        QFile f(file);
        // Opening for writing creates an empty file, and the file closes when f goes out of scope.
        // The picture is thus zero bytes long and still accepted below, so a picture is recognised
        // here without decoding it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder + "/finta.png"));  // a folder with a picture's name

    // An empty path stands for none given: no folder, no picture, and no refusal either.
    const platform::StartPlace none = platform::StartPlaceFor("");
    EXPECT_TRUE(none.folder.isEmpty() && none.picture.isEmpty() && !none.refused);

    const platform::StartPlace inFolder = platform::StartPlaceFor(folder);
    EXPECT_EQ(inFolder.folder, folder);
    EXPECT_TRUE(inFolder.picture.isEmpty());

    // A picture gives two answers, itself and the folder that holds it.
    const platform::StartPlace withPicture = platform::StartPlaceFor(picture);
    EXPECT_EQ(withPicture.folder, folder);
    EXPECT_EQ(withPicture.picture, picture);

    // A relative path is taken from the working folder.
    const QString before = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back below. The check between
    // is an EXPECT, which does not leave the test early and skip that.
    ASSERT_TRUE(QDir::setCurrent(folder));
    EXPECT_EQ(platform::StartPlaceFor("mare.JPG").picture, picture);
    QDir::setCurrent(before);

    // A text file, a picture type that is not supported and a missing picture are refused. The
    // fourth path is the exception: it ends in a slash and names a folder that exists, so it is
    // accepted although its name looks like a picture's.
    for (const QString& refused : {folder + "/nota.txt", folder + "/strano.gif",
                                   folder + "/manca.jpg", folder + "/finta.png/"}) {
        const platform::StartPlace place = platform::StartPlaceFor(refused);
        if (refused.endsWith('/')) {
            EXPECT_FALSE(place.refused) << "a folder is a folder, whatever its name";
            continue;
        }
        EXPECT_TRUE(place.refused) << refused.toStdString();
        // A refusal leaves both places empty, so no half-valid start place comes with it.
        EXPECT_TRUE(place.folder.isEmpty() && place.picture.isEmpty());
    }
}

// One command line that must end in Usage, and the argument to be named as the wrong one.
struct WrongOptionCase {
    const char* what;
    QStringList arguments;
    QString wrongOption;  // empty: none is named
};

TEST(ReadingTheCommandLine_, NamesTheOptionItDidNotUnderstand) {
    // The argument is reported exactly as typed, including a value after "=". With several wrong
    // ones the first counts. In the row with "-style Fusion" both words are consumed as Qt's, so
    // "-q" is the first unknown one.
    const WrongOptionCase cases[] = {
        {"one dash or two", {"--fullscreen"}, "--fullscreen"},
        {"the first wrong one", {"a.jpg", "-x", "--y"}, "-x"},
        {"our own option with a value", {"--help=no"}, "--help=no"},
        {"after Qt's own", {"-style", "Fusion", "-q"}, "-q"},
        {"two paths are no option", {"a.jpg", "b.jpg"}, ""},
    };
    for (const WrongOptionCase& c : cases) {
        const CommandLine line = platform::ReadCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::Usage) << c.what;
        EXPECT_EQ(line.wrongOption, c.wrongOption) << c.what;
    }
    // Everything after "--" is a name, so "-x" is a path here and no option is at fault.
    EXPECT_EQ(platform::ReadCommandLine({"--", "-x"}).wrongOption, "") << "a name after --";
}

// Modes of a folder given on the command line: it must be listed (r) and
// entered (x) to be the galleries' folder.
struct FolderModeCase {
    const char* what;
    QFile::Permissions mode;
    bool taken;
};

TEST(StartPlace, AFolderThatCannotBeReadIsRefusedWithItsOwnLine) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("chiusa");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The modes below take rights away from the folder. These are given back at the end, so that
    // the missing file can be looked up and the temporary folder removed.
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Either right alone is not enough: with 400 the folder can be listed but not entered, with
    // 100 entered but not listed. Only 500 gives both, and writing is not needed.
    const FolderModeCase cases[] = {{"000", {}, false},
                                    {"400", QFile::ReadOwner, false},
                                    {"100", QFile::ExeOwner, false},
                                    {"500", QFile::ReadOwner | QFile::ExeOwner, true}};
    for (const FolderModeCase& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(folder, c.mode));
        // Root can read a folder whatever its mode, so the check gives up that override first, and
        // does so in a child process to leave this one as it was. The lambda answers 1 when the
        // place is as expected, 0 when it is not and 2 when the override could not be given up, so
        // both failures show as a code other than 1.
        const ChildOutcome outcome = RunInChild([&] {
            if (!GiveUpReadOverride()) return 2;
            const platform::StartPlace place = platform::StartPlaceFor(folder);
            if (!c.taken)
                return int(place.refused && place.folder.isEmpty() &&
                           place.refusal == platform::UnreadableFolderText(folder));
            return int(!place.refused && place.folder == folder && place.refusal.isEmpty());
        });
        EXPECT_EQ(outcome.code, 1) << "mode " << c.what;
    }
    ASSERT_TRUE(QFile::setPermissions(folder, all));
    // With the folder readable again, a missing picture in it gets the other refusal text, the one
    // for a path that cannot be used.
    EXPECT_EQ(platform::StartPlaceFor(folder + "/manca.jpg").refusal,
              platform::RefusedPathText(folder + "/manca.jpg"));
}

TEST(CommandLineTexts, AWrongOptionIsNamedInItalian) {
    // The line about a wrong option ends with a line break. The folder's text below has none.
    EXPECT_EQ(platform::WrongOptionText("vellamora", "--fullscreen"),
              "vellamora: opzione sconosciuta \"--fullscreen\"\n");
    EXPECT_EQ(platform::UnreadableFolderText("/srv/foto"),
              "Impossibile aprire la cartella \"/srv/foto\": non si può leggere");
}

TEST(CommandLineTexts, HelpAndUsageNameTheProgramAndTheArguments) {
    EXPECT_EQ(platform::UsageText("vellamora"), "Uso: vellamora [IMMAGINE | CARTELLA]\n");
    // The help starts with the very text that UsageText gives, so a change to the usage line must
    // reach both.
    EXPECT_TRUE(platform::HelpText("vellamora").startsWith(platform::UsageText("vellamora")));
    EXPECT_TRUE(platform::HelpText("vellamora").contains("--version"));
    EXPECT_TRUE(platform::VersionText().startsWith("vellamora 1."));
}

}  // namespace

namespace {

// A name made on another system: a lone 0xE8 is not valid UTF-8.
const QByteArray kForeign = "lag\xE8";

// A folder named by bytes, which Qt's temporary folder could not remove.
class RawNamedFolder {
public:
    // Goes straight to mkdir with the bytes as they are, so that no file name conversion of Qt's
    // can alter them. A constructor has no result to report a failure by, so it stops the program.
    explicit RawNamedFolder(const QByteArray& path) : path_(path) {
        if (::mkdir(path.constData(), 0700) != 0) qFatal("cannot make a fixture folder");
    }
    // rmdir removes only an empty folder, so whatever was put inside must be gone before this
    // runs.
    ~RawNamedFolder() { ::rmdir(path_.constData()); }
    // A copy would remove the same folder a second time.
    RawNamedFolder(const RawNamedFolder&) = delete;
    RawNamedFolder& operator=(const RawNamedFolder&) = delete;

private:
    QByteArray path_;
};

}  // namespace

TEST(StartPlace, ANameThatIsNotUtf8StartsByItsOwnBytes) {
    QTemporaryDir dir;
    const QByteArray folderBytes = QFile::encodeName(dir.path()) + "/foto " + kForeign;
    const QByteArray pictureBytes = folderBytes + "/" + kForeign + ".png";
    // Declaration order matters: the picture is destroyed first, then its folder, then the
    // temporary folder around them.
    const RawNamedFolder folder(folderBytes);
    const RawNamedFile picture(pictureBytes, "x");

    // As the entry gives them: argv's bytes, decoded so that they come back.
    const char* argv[] = {"vellamora", folderBytes.constData(), pictureBytes.constData()};
    // Three entries give two arguments, because the program's own name in argv[0] is left out.
    const QStringList arguments = platform::CommandLineArguments(3, argv);
    ASSERT_EQ(arguments.size(), 2);
    // Encoding the decoded argument must give back the same bytes, 0xE8 included. Otherwise the
    // file could not be opened under the name it has on disk.
    EXPECT_EQ(platform::EncodeFileName(arguments[0]), folderBytes);
    EXPECT_EQ(platform::EncodeFileName(arguments[1]), pictureBytes);

    const platform::StartPlace inFolder = platform::StartPlaceFor(arguments[0]);
    EXPECT_FALSE(inFolder.refused);
    EXPECT_EQ(platform::EncodeFileName(inFolder.folder), folderBytes);

    const platform::StartPlace withPicture = platform::StartPlaceFor(arguments[1]);
    EXPECT_FALSE(withPicture.refused);
    EXPECT_EQ(platform::EncodeFileName(withPicture.folder), folderBytes);
    EXPECT_EQ(platform::EncodeFileName(withPicture.picture), pictureBytes);

    // The line that refuses a missing one shows the name as best it reads.
    const QString missing = platform::DecodeFileName(folderBytes + "/manca.jpg");
    const platform::StartPlace refused = platform::StartPlaceFor(missing);
    EXPECT_TRUE(refused.refused);
    // The lone byte 0xE8 is the letter è in Latin-1, and the message must show it as that letter.
    EXPECT_TRUE(refused.refusal.contains(QString::fromUtf8("foto lag\u00E8/manca.jpg")))
        << refused.refusal.toStdString();
}
