// The composition given at start: each value read or refused, the command
// line over the settings file, and the monitor a choice names.

#include "platform/app/StartComposition.h"

#include "platform/app/CommandLine.h"
#include "platform/files/IniFile.h"
#include "platform/files/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::DeskValues;
using platform::StartChoices;

namespace {

TEST(StartValues, ColoursAreHexOrNamesAndNothingElse) {
    // An empty optional means the value is refused. The reader is stricter than QColor's own
    // parsing, which would also take "#F00", an eight-digit value with alpha, and "transparent".
    const struct {
        const char* value;
        std::optional<QColor> colour;
    } cases[] = {
        {"#1E90FF", QColor(0x1E, 0x90, 0xFF)},
        {"#ff0000", QColor(255, 0, 0)},
        {"Red", QColor(255, 0, 0)},
        {"darkslateblue", QColor(72, 61, 139)},
        {"#F00", std::nullopt},         // #RRGGBB only
        {"#12345G", std::nullopt},      // not hex
        {"#FF00FF00", std::nullopt},    // no alpha
        {"transparent", std::nullopt},  // a name, but no colour to show
        {"rosso", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Compares the optionals themselves: a refused value equals nullopt, and an accepted one
        // must hold the same colour.
        EXPECT_EQ(platform::ReadColour(c.value), c.colour);
    }
}

TEST(StartValues, AFontIsFamilySizeAndStyles) {
    // Family and size are required and the styles may be left out, in which case the font is
    // plain.
    const std::optional<QFont> plain = platform::ReadFont("Liberation Serif,48");
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->family(), "Liberation Serif");
    EXPECT_EQ(plain->pointSizeF(), 48.0);
    EXPECT_FALSE(plain->bold() || plain->italic() || plain->underline() || plain->strikeOut());

    // Spaces around each part are dropped but those inside the family name stay. The size may have
    // a fraction, and style names are read in any letter case.
    const std::optional<QFont> styled =
        platform::ReadFont(" DejaVu Sans , 10.5 ,Bold, italic,underline ,STRIKEOUT");
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->family(), "DejaVu Sans");
    EXPECT_EQ(styled->pointSizeF(), 10.5);
    EXPECT_TRUE(styled->bold() && styled->italic() && styled->underline() && styled->strikeOut());

    // In order: no size, an empty size, no family, a size of zero, a negative one, one that is too
    // large, one that is not a number, an unknown style, a style given twice, an empty style after
    // the last comma, and nothing at all. One bad part refuses the whole font.
    for (const char* wrong :
         {"Arial", "Arial,", ",12", "Arial,0", "Arial,-3", "Arial,1001", "Arial,dodici",
          "Arial,12,grassetto", "Arial,12,bold,bold", "Arial,12,", ""}) {
        EXPECT_FALSE(platform::ReadFont(wrong)) << wrong;
    }
}

TEST(StartValues, SwitchesScreensAndEscapes) {
    for (const char* on : {"1", "true", "Yes", "ON", " on "})
        EXPECT_EQ(platform::ReadSwitch(on), true);
    for (const char* off : {"0", "false", "no", "Off"}) EXPECT_EQ(platform::ReadSwitch(off), false);
    // A refused switch is an empty optional, which is not the same as false. An optional that
    // holds false counts as true in a condition, so this check would fail if a wrong word were
    // read as "off".
    for (const char* wrong : {"", "2", "sì", "vero"}) EXPECT_FALSE(platform::ReadSwitch(wrong));

    // A screen is chosen by number or by name, and the field not used stays 0 or empty. Plain
    // digits are a number counted from 1, so "0" is refused, and so is a number too large for an
    // int instead of being taken as a name. "-1" is not plain digits and is therefore a name.
    const struct {
        const char* value;
        bool taken;
        QString name;
        int number;
    } screens[] = {{"HDMI-1", true, "HDMI-1", 0}, {"2", true, "", 2},    {" 1 ", true, "", 1},
                   {"0", false, "", 0},           {"-1", true, "-1", 0}, {"", false, "", 0},
                   {"99999999999", false, "", 0}};
    for (const auto& c : screens) {
        SCOPED_TRACE(c.value);
        const std::optional<platform::ScreenChoice> screen = platform::ReadScreen(c.value);
        ASSERT_EQ(screen.has_value(), c.taken);
        // A refused row has no choice to look into.
        if (!screen) continue;
        EXPECT_EQ(screen->name, c.name);
        EXPECT_EQ(screen->number, c.number);
    }

    // The value holds a backslash and an n as two characters, and the pair becomes a carriage
    // return and a line feed.
    EXPECT_EQ(platform::ReadEscapes("Riunione\\nore 10"), "Riunione\r\nore 10");
    // Read from the left, the doubled backslash becomes one and uses up both characters, so the n
    // after it is an ordinary letter. The pair \t is no known escape and stays as it is, as does
    // the single backslash at the end.
    EXPECT_EQ(platform::ReadEscapes("C:\\\\n\\t\\"), "C:\\n\\t\\");
    EXPECT_EQ(platform::ReadEscapes("\\n\\n"), "\r\n\r\n");
}

TEST(StartValues, AMonitorByNumberFromOneOrByName) {
    const QStringList names = {"DUMMY0", "DUMMY1"};
    // The result is an index from 0 while the choice counts from 1, so number 2 gives index 1. A
    // choice that fits no screen gives -1: number 3 of two screens, an unknown name, or only the
    // start of a name, as "DUMMY" is.
    const struct {
        platform::ScreenChoice choice;
        int index;
    } cases[] = {{{"", 1}, 0},       {{"", 2}, 1},        {{"", 3}, -1},     {{"DUMMY1", 0}, 1},
                 {{"dummy1", 0}, 1}, {{"HDMI-1", 0}, -1}, {{"DUMMY", 0}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ScreenChoiceText(c.choice).toStdString());
        EXPECT_EQ(platform::FindScreen(names, c.choice), c.index);
    }
    // An exact name first, then one in another letter case.
    EXPECT_EQ(platform::FindScreen({"left", "Left"}, {"Left", 0}), 1);
}

// The composition of both places, each a table of [desk] values.
struct PlacesCase {
    // One row: the values from the settings file, those from the command line, a check on the
    // merged choices, and how many complaints the merge must make.
    const char* what;
    DeskValues file;
    DeskValues line;
    std::function<void(const StartChoices&)> check;
    int problems;
};

void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.what; }

class BothPlaces : public testing::TestWithParam<PlacesCase> {};

TEST_P(BothPlaces, GiveTheChoicesAndSayWhatIsWrong) {
    // Each place comes with a folder of its own, against which a relative text file named there is
    // resolved.
    const StartChoices choices = platform::ReadStartChoices(GetParam().file, "/etc/vellamora",
                                                            GetParam().line, "/home/anna");
    GetParam().check(choices);
    // On a wrong count the complaints themselves are printed, since the number alone would not
    // tell which value was refused.
    EXPECT_EQ(choices.problems.size(), GetParam().problems)
        << choices.problems.join("\n").toStdString();
}

// The limit of 8 KiB applies to the text after its escapes are read: 8190 letters and a written
// \n, which becomes two characters, make exactly 8192 and pass, while 8193 letters do not. An
// empty text is a valid choice, an empty file name is not. In the row that has both, the command
// line's text displaces the file's text-file entry before it is judged, so nothing is reported
// there, whereas the blank name alone in the last row is.
INSTANTIATE_TEST_SUITE_P(
    Table, BothPlaces,
    testing::Values(PlacesCase{"nothing: the usual start",
                               {},
                               {},
                               [](const StartChoices& c) {
                                   // Each of these is empty when neither place names it. That
                                   // differs from a choice switched off, which holds false.
                                   EXPECT_FALSE(c.text || c.textFile || c.fit || c.picture ||
                                                c.font || c.background || c.screen || c.show ||
                                                c.fullScreen);
                               },
                               0},
                    PlacesCase{"the command line wins over the file",
                               {{"fit", "0"}, {"background", "navy"}, {"screen", "DUMMY0"}},
                               {{"fit", "1"}, {"background", "#FFFF00"}, {"screen", "2"}},
                               [](const StartChoices& c) {
                                   EXPECT_EQ(c.fit, true);
                                   EXPECT_EQ(c.background, QColor(255, 255, 0));
                                   // The file chose a screen by name and the command line by
                                   // number. The number replaces the whole choice.
                                   EXPECT_EQ(c.screen->number, 2);
                               },
                               0},
                    PlacesCase{
                        "the file's choices the command line does not name",
                        {{"show", "1"}, {"picture", "0"}, {"full-screen", "yes"}, {"centre", "on"}},
                        {{"fit", "1"}},
                        [](const StartChoices& c) {
                            // The two places are merged key by key: four choices come from the
                            // file, and naming "fit" on the command line does not discard them.
                            EXPECT_EQ(c.show, true);
                            EXPECT_EQ(c.picture, false);
                            EXPECT_EQ(c.fullScreen, true);
                            EXPECT_EQ(c.centre, true);
                            EXPECT_EQ(c.fit, true);
                        },
                        0},
                    PlacesCase{"a wrong value on the command line leaves the file's",
                               {{"text-colour", "white"}, {"font", "Arial,30"}},
                               {{"text-colour", "bianco"}, {"font", "Arial"}},
                               [](const StartChoices& c) {
                                   // "bianco" is not a known colour name and "Arial" lacks a size.
                                   // Each counts as one problem, and each time the file's valid
                                   // value stays in force.
                                   EXPECT_EQ(c.textColour, QColor(Qt::white));
                                   EXPECT_EQ(c.font->pointSizeF(), 30.0);
                               },
                               2},
                    PlacesCase{"a wrong value is said and the rest applies",
                               {{"show", "forse"}, {"fit", "1"}},
                               {{"background", "#GG0000"}, {"screen", "0"}, {"proportional", "1"}},
                               [](const StartChoices& c) {
                                   // The three problems are "forse" from the file and the colour
                                   // and the screen from the command line. With no valid value in
                                   // the other place, these choices stay empty.
                                   EXPECT_FALSE(c.show || c.background || c.screen);
                                   EXPECT_EQ(c.fit, true);
                                   EXPECT_EQ(c.proportional, true);
                               },
                               3},
                    PlacesCase{"relative text files from each place's folder",
                               {{"text-file", "avviso.txt"}},
                               {},
                               [](const StartChoices& c) {
                                   // The file's folder was given as /etc/vellamora, so its text
                                   // file is looked for there and not in the command line's
                                   // folder.
                                   EXPECT_EQ(c.textFile, "/etc/vellamora/avviso.txt");
                               },
                               0},
                    PlacesCase{"the command line's text file replaces the file's text",
                               {{"text", "dal file"}},
                               {{"text-file", "../oggi.txt"}},
                               [](const StartChoices& c) {
                                   // Resolved from /home/anna and then cleaned, so the ".." is
                                   // gone from the result.
                                   EXPECT_EQ(c.textFile, "/home/oggi.txt");
                                   // A text and a text file exclude each other. Naming either on
                                   // the command line drops the other one from the file, or both
                                   // would be set after the merge.
                                   EXPECT_FALSE(c.text);
                               },
                               0},
                    PlacesCase{"the command line's text replaces the file's text file",
                               {{"text-file", "/srv/avviso.txt"}},
                               {{"text", "Chiuso\\nper ferie"}},
                               [](const StartChoices& c) {
                                   // The escape is already replaced by a line break in the
                                   // choices, so whoever reads them must not apply ReadEscapes
                                   // again.
                                   EXPECT_EQ(c.text, "Chiuso\r\nper ferie");
                                   EXPECT_FALSE(c.textFile);
                               },
                               0},
                    PlacesCase{"an empty text is a text, an empty file name is wrong",
                               {{"text-file", ""}},
                               {{"text", ""}},
                               [](const StartChoices& c) { EXPECT_EQ(c.text, ""); },
                               0},
                    PlacesCase{"a text longer than a text file may be is said, the file's stays",
                               {{"text", "dal file"}},
                               {{"text", QString(8 * 1024 + 1, 'x')}},
                               [](const StartChoices& c) { EXPECT_EQ(c.text, "dal file"); },
                               1},
                    PlacesCase{"a text as long as a text file may be is taken",
                               {},
                               {{"text", QString(8 * 1024 - 2, 'x') + "\\n"}},
                               [](const StartChoices& c) { EXPECT_EQ(c.text->size(), 8 * 1024); },
                               0},
                    PlacesCase{"an empty file name alone is said",
                               {{"text-file", " "}},
                               {},
                               [](const StartChoices& c) { EXPECT_FALSE(c.textFile); },
                               1}),
    [](const testing::TestParamInfo<PlacesCase>& i) { return "case" + std::to_string(i.index); });

TEST(StartProblems, OneItalianLineNamingWhereAndWhatWasExpected) {
    // One wrong value in each place. The command line's complaint comes first and names the
    // option, and the file's follows with its section and key.
    const StartChoices choices = platform::ReadStartChoices(
        {{"font", "Arial"}}, "/etc", {{"background", "rosso"}, {"fit", "1"}}, "/home");
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(choices.problems.size(), 2);
    EXPECT_EQ(choices.problems[0], "valore non valido per --background: \"rosso\" (atteso: "
                                   "#RRGGBB o il nome di un colore), ignorato");
    EXPECT_EQ(choices.problems[1],
              "valore non valido per [desk] font: \"Arial\" (atteso: "
              "FAMIGLIA,DIMENSIONE[,bold][,italic][,underline][,strikeout]), ignorato");
    // Each complaint must fit on one line, since several are joined with line breaks where they
    // are printed here.
    for (const QString& line : choices.problems) EXPECT_FALSE(line.contains('\n'));
    // The message lists the screens that do exist, so that the user can pick a valid name from it.
    EXPECT_EQ(platform::MissingScreenText({"HDMI-2", 0}, {"DUMMY0", "DUMMY1"}),
              "lo schermo \"HDMI-2\" non c'è (schermi: DUMMY0, DUMMY1), la schermata va su "
              "quello del Designer");
}

// Each key's wrong value, said where it was given with what the key takes:
// on the command line by the key's first option, in the file by the key.
TEST(StartProblems, EachKeySaysWhatItTakes) {
    // One character over the limit of 8192, so the text is refused for its length alone.
    const QString longText(8 * 1024 + 1, 'x');
    // A long value is cut in the message to its first 40 characters, followed by three dots.
    const QString longShown = QString(40, 'x') + "...";
    // One row for each key: the option named for it on the command line, a value it must refuse,
    // that value as the message shows it, and the words for what was expected. For "picture" the
    // option is --no-picture.
    const struct {
        const char* key;
        const char* option;
        QString wrong;
        QString shown;
        const char* expected;
    } cases[] = {
        {"text-file", "--text-file", " ", " ", "il nome di un file"},
        {"text", "--text", longText, longShown, "un testo di al più 8 KiB"},
        {"fit", "--fit", "forse", "forse", "1 o 0"},
        {"proportional", "--proportional", "forse", "forse", "1 o 0"},
        {"picture", "--no-picture", "forse", "forse", "1 o 0"},
        {"centre", "--centre", "forse", "forse", "1 o 0"},
        {"background", "--background", "forse", "forse", "#RRGGBB o il nome di un colore"},
        {"text-colour", "--text-colour", "forse", "forse", "#RRGGBB o il nome di un colore"},
        {"font", "--font", "forse", "forse",
         "FAMIGLIA,DIMENSIONE[,bold][,italic][,underline][,strikeout]"},
        {"screen", "--screen", "0", "0", "il nome di un'uscita o un numero da 1"},
        {"full-screen", "--full-screen", "forse", "forse", "1 o 0"},
        {"show", "--show", "forse", "forse", "1 o 0"},
        {"follow", "--follow", "forse", "forse", "1 o 0"},
    };
    // Holds the table to the full set of keys: a new desk key fails here until it has a row.
    ASSERT_EQ(platform::DeskKeys().size(), std::size(cases));
    for (const auto& c : cases) {
        // The same wrong value is given in both places, so two complaints are due. A refused value
        // on the command line does not hide the file's.
        const StartChoices choices =
            platform::ReadStartChoices({{c.key, c.wrong}}, "/etc", {{c.key, c.wrong}}, "/home");
        // Builds the expected line for one place. The words in the table hold accented letters,
        // hence the explicit UTF-8 conversion.
        const auto line = [&c](const QString& where) {
            return QString("valore non valido per %1: \"%2\" (atteso: %3), ignorato")
                .arg(where, c.shown, QString::fromUtf8(c.expected));
        };
        // Compared as one text, which checks number, order and wording at once. As std::string a
        // mismatch prints legibly.
        EXPECT_EQ(choices.problems.join('\n').toStdString(),
                  (line(c.option) + '\n' + line(QString("[desk] ") + c.key)).toStdString());
    }
}

// An unknown key under [desk] is ignored without a word, as the private-
// profile reader ignores every key it is not asked for: a settings file
// written for a later version, with keys of its own, starts this one as it
// would without them.
TEST(StartProblems, AnUnknownKeyIsIgnoredSilently) {
    // "ful-screen" is misspelt and "Colore" is unknown, while "Fit" is a real key with a capital.
    const QString file = "[ini]\ndesktop=/srv/mare.jpg\n"
                         "[desk]\nful-screen=1\nFit=1\nColore=red\nfont=Arial,20,bold\n";
    // ReadSettings gets a lookup function in place of a file, so the test needs nothing on disk.
    // The lambda refers to the text above, which outlives the call.
    const platform::Settings settings = platform::ReadSettings(
        [&file](const QString& section, const QString& key) {
            return platform::FindIniValue(file, section, key);
        },
        platform::DeskKeys());
    const StartChoices choices = platform::ReadStartChoices(settings.desk, "/etc", {}, "/home");
    EXPECT_TRUE(choices.problems.isEmpty());
    // The misspelt key must not be taken for the nearest real one.
    EXPECT_FALSE(choices.fullScreen);
    EXPECT_EQ(choices.fit, true);  // keys, as sections, in any letter case
    EXPECT_TRUE(choices.font && choices.font->bold());
    EXPECT_EQ(settings.desktop, "/srv/mare.jpg");
}

// The command line's options, as flags and with values, into [desk] values.
TEST(StartOptions, TheCommandLineGivesTheDeskValues) {
    // Covers the ways to write an option: a flag, a value in the next argument, and a value after
    // "=". A value may start with a dash, as "-x-" does after --text. The path may stand between
    // options. When an option is repeated the last one counts, so the text is "ultimo".
    const platform::CommandLine line = platform::ReadCommandLine({"--fit",
                                                                  "--text",
                                                                  "-x-",
                                                                  "--font=Arial,12,bold",
                                                                  "--no-picture",
                                                                  "--screen",
                                                                  "HDMI-1",
                                                                  "mare.jpg",
                                                                  "--show",
                                                                  "--follow",
                                                                  "--text-colour=",
                                                                  "--full-screen",
                                                                  "--centre",
                                                                  "--proportional",
                                                                  "--background",
                                                                  "red",
                                                                  "--text-file",
                                                                  "a.txt",
                                                                  "--text",
                                                                  "ultimo"});
    ASSERT_EQ(line.action, platform::CommandLine::Action::Run);
    EXPECT_EQ(line.path, "mare.jpg");
    // Flags become a written value, "1" for most and "0" for --no-picture. The empty value in
    // "--text-colour=" is kept as given, because values are not judged at this stage:
    // ReadStartChoices does that later.
    const DeskValues expected = {
        {"fit", "1"},          {"text", "ultimo"}, {"font", "Arial,12,bold"}, {"picture", "0"},
        {"screen", "HDMI-1"},  {"show", "1"},      {"follow", "1"},           {"text-colour", ""},
        {"full-screen", "1"},  {"centre", "1"},    {"proportional", "1"},     {"background", "red"},
        {"text-file", "a.txt"}};
    EXPECT_EQ(line.desk, expected);
    // Without arguments there are no values at all, not a set of defaults. A default here would
    // override the settings file.
    EXPECT_TRUE(platform::ReadCommandLine({}).desk.empty());
}

// --no-follow switches following off, as follow=0 does in the file, and the
// command line's wins over the file's either way.
TEST(StartOptions, FollowingIsSwitchedOnAndOffByTheLastWord) {
    const DeskValues off = platform::ReadCommandLine({"--show", "--no-follow"}).desk;
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(off, (DeskValues{{"show", "1"}, {"follow", "0"}}));
    // The off given on the command line is a real value and beats the file's 1. An empty choice
    // would have let the file's through.
    EXPECT_EQ(platform::ReadStartChoices({{"follow", "1"}}, "/etc", off, "/home").follow, false);
    const DeskValues on = platform::ReadCommandLine({"--follow"}).desk;
    EXPECT_EQ(platform::ReadStartChoices({{"follow", "0"}}, "/etc", on, "/home").follow, true);
    EXPECT_EQ(platform::ReadStartChoices({{"follow", "no"}}, "/etc", {}, "/home").follow, false);
    // With neither place naming it, following is left undecided.
    EXPECT_FALSE(platform::ReadStartChoices({}, "/etc", {}, "/home").follow);
}

TEST(StartOptions, AMissingValueOrAFlagWithOneIsAUsageError) {
    // The option is the last argument, so there is nothing to take as its value. It is reported in
    // lacksValue, apart from wrongOption, since the option itself is known.
    const platform::CommandLine noValue = platform::ReadCommandLine({"a.jpg", "--font"});
    EXPECT_EQ(noValue.action, platform::CommandLine::Action::Usage);
    EXPECT_EQ(noValue.lacksValue, "--font");
    EXPECT_EQ(platform::LacksValueText("vellamora", "--font"),
              "vellamora: manca il valore dell'opzione \"--font\"\n");
    // A flag takes no value, not even "1", which is what the flag itself stands for. The whole
    // argument is reported as the wrong option.
    const platform::CommandLine flagValue = platform::ReadCommandLine({"--fit=1"});
    EXPECT_EQ(flagValue.action, platform::CommandLine::Action::Usage);
    EXPECT_EQ(flagValue.wrongOption, "--fit=1");
    EXPECT_EQ(platform::ReadCommandLine({"--screen"}).lacksValue, "--screen");
}

// An option the help lists has its key in the settings file's table (whose
// keys the README and the manual page are checked for), and one it does not
// list has none: an option is documented and read from the file together.
TEST(StartOptions, EveryOptionTheHelpListsHasItsKeyInTheSettingsTable) {
    const QString help = platform::HelpText("vellamora");
    // Goes through every option and compares two facts about it: whether its key is in the
    // settings table and whether the help lists it. Both must be true or both false, so an option
    // missing from the help passes only if its key is missing from the table too.
    for (const platform::DeskOption& option : platform::DeskOptions()) {
        bool found = false;
        for (const platform::SettingsKey& key : platform::SettingsKeys(platform::DeskKeys()))
            found = found || (QString(key.section) == "desk" && QString(key.key) == option.key);
        // The space after the option matters: without it "--text" would also be found in the line
        // of "--text-file".
        const bool listed = help.contains(QString("  %1 ").arg(option.option));
        EXPECT_EQ(found, listed) << option.option;
        if (listed) {
            // The bracket is left open in the search, so the help may write more after the key.
            EXPECT_TRUE(help.contains(QString("(%1").arg(option.key))) << option.key;
        }
    }
}

// Reads a file of the source tree as text. The path starts from this source file's folder and goes
// up three levels, from tests/unit/app to the root. A file that cannot be opened gives an empty
// string, which callers must check.
QString SourceText(const QString& relative) {
    QFile file(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../../" + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The README's table and the manual page name each option the help lists,
// with its key.
TEST(StartOptions, TheReadmeAndTheManualPageListEveryOptionWithItsKey) {
    // The manual page is looked for first under its final name and then as the template with the
    // .in ending.
    QString manual = SourceText("packaging/vellamora.1");
    if (manual.isEmpty()) manual = SourceText("packaging/vellamora.1.in");
    // In roff a dash is written \-.
    manual.replace("\\-", "-");
    const QString readme = SourceText("README.md");
    // Stops here if either text could not be read, instead of reporting every option as
    // undocumented.
    ASSERT_FALSE(manual.isEmpty() || readme.isEmpty());
    const QString help = platform::HelpText("vellamora");
    for (const platform::DeskOption& option : platform::DeskOptions()) {
        // An option the help does not list needs no entry in the documents.
        if (!help.contains(QString("  %1 ").arg(option.option))) continue;
        // A flag is documented with the value it writes, as --no-follow is with follow=0. An
        // option that takes a value has no flagValue and is documented by its key alone.
        const QString key = option.flagValue ? QString("%1=%2").arg(option.key, option.flagValue)
                                             : QString(option.key);
        // The README's table must have a row whose cell starts with the option in code style.
        EXPECT_TRUE(readme.contains(QString("| `%1").arg(option.option))) << option.option;
        EXPECT_TRUE(readme.contains(QString("`%1").arg(key))) << key.toStdString();
        // The option must start a line set in bold, .B or .BI, and be followed by a space or the
        // line's end. That keeps "--text" from being satisfied by "--text-file". The multiline
        // option makes ^ and $ match at each line.
        EXPECT_TRUE(manual.contains(QRegularExpression(
            QString("^\\.BI? %1( |$)").arg(QRegularExpression::escape(option.option)),
            QRegularExpression::MultilineOption)))
            << option.option;
        // The key must stand on the line after one that ends in "Key", in a .BR macro closed by a
        // full stop, for example ".BR fit=1 .". Escaping makes the characters of the key match
        // literally.
        const QRegularExpression keyLine(
            QString("Key\\n\\.BR %1 ?\\.$").arg(QRegularExpression::escape(key)),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(manual.contains(keyLine)) << "manual page: " << key.toStdString();
    }
}

}  // namespace
