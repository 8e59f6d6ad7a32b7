#pragma once
// A composition given at start: the designer's choices named on the command
// line (--fit, --font "Arial,48,bold"...) or under [desk] in the settings
// file (fit=1, font=Arial,48,bold...), read into values the designer sets as
// if the user had set them. Each [desk] key is a row of one table
// (StartComposition.cpp): how its value is read, what a wrong one should have
// been, and the options that set it. A new key is a row there (and a reader
// of its own when it is a new kind of value), its help line (CommandLine.cpp)
// and its lines in the README and the manual page; the settings file reads
// the table's keys, and the command line takes its options.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace platform {

// Values as given, by their [desk] key: "fit" → "1", "font" → "Arial,48".
using DeskValues = std::map<QString, QString>;

struct DeskOption {
    const char* option;     // on the command line
    const char* key;        // in the settings file's [desk] section
    const char* flagValue;  // the value a flag stands for; nullptr: it takes one
};

// Every [desk] key, in the table's order.
QStringList DeskKeys();
// Every composition option, in the order the help lists them.
const std::vector<DeskOption>& DeskOptions();
// The option of that name, or nullptr.
const DeskOption* FindDeskOption(const QString& option);

// A monitor by its output name ("HDMI-1") or its number from 1.
struct ScreenChoice {
    QString name;    // empty when chosen by number
    int number = 0;  // 0 when chosen by name
};

// What the composition at start sets; what it does not name stays as the
// designer starts it.
struct StartChoices {
    std::optional<QString> textFile;  // a full path
    std::optional<QString> text;      // with CR LF line breaks
    std::optional<bool> fit;
    std::optional<bool> proportional;
    std::optional<bool> picture;
    std::optional<bool> centre;
    std::optional<QColor> background;
    std::optional<QColor> textColour;
    std::optional<QFont> font;
    std::optional<ScreenChoice> screen;
    std::optional<bool> fullScreen;
    std::optional<bool> show;
    std::optional<bool> follow;
    QStringList problems;  // one Italian line for each value not taken
};

// The values of both places read and checked: a value of the command line
// wins over the file's; a wrong one is not taken (the other place's then
// applies) and is said in `problems`. The text is one choice, given by
// text or text-file: the command line's, when it gives either, replaces the
// file's; in one place text wins over text-file. A relative text file is
// taken from `lineFolder` on the command line, from `fileFolder` in the file.
StartChoices ReadStartChoices(const DeskValues& fromFile, const QString& fileFolder,
                              const DeskValues& fromLine, const QString& lineFolder);

// The value readers, each a null optional for a wrong value.
// "#RRGGBB" or a colour's name ("red", "darkslateblue"), in any letter case.
std::optional<QColor> ReadColour(const QString& value);
// "FAMILY,SIZE[,bold][,italic][,underline][,strikeout]", SIZE in points from
// 1 to kMaxFontPoints.
std::optional<QFont> ReadFont(const QString& value);
constexpr double kMaxFontPoints = 1000;
// A number from 1, or an output's name.
std::optional<ScreenChoice> ReadScreen(const QString& value);
// 1, true, yes, on or 0, false, no, off, in any letter case.
std::optional<bool> ReadSwitch(const QString& value);
// "\n" is a line break (CR LF) and "\\" a backslash; nothing else changes.
QString ReadEscapes(const QString& value);

// The index in `names` (the monitors' output names, in Qt's order) of the
// chosen one: the number's, or the name's, matched exactly or else without
// regard to case; -1 when it is not there.
int FindScreen(const QStringList& names, const ScreenChoice& choice);
QString ScreenChoiceText(const ScreenChoice& choice);

// The lines said about a start choice that is not taken.
QString MissingScreenText(const ScreenChoice& choice, const QStringList& names);
QString UnreadableTextFileText(const QString& path);

// Says a problem of the start in one line on standard error, after the
// program's name.
void ReportStartProblem(const QString& line);
// When set, the lines go here instead (tests).
extern std::function<void(const QString&)> startProblemSeam;

}  // namespace platform
