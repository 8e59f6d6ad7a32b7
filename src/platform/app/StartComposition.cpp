/*
 * Turns the strings given for the [desk] keys into typed start choices. One static table ties each
 * key to its reader, the wording for a wrong value and its command-line options; the key list, the
 * option list and the reading itself all draw on it. ReadStartChoices fills one StartChoices in
 * two passes, the command line first, then the settings file for the keys still open. The
 * functions after it find a chosen screen among the monitors and word or print the problem lines.
 */
#include "StartComposition.h"

#include "platform/files/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <cstdio>
#include <utility>

namespace platform {

std::function<void(const QString&)> startProblemSeam;

std::optional<QColor> ReadColour(const QString& value) {
    static const QRegularExpression kHex("^#[0-9A-Fa-f]{6}$");
    // QColor would also accept shorter and longer hex forms. The pattern keeps them out, so "#F00"
    // falls through to the names, matches none and is a wrong value.
    if (kHex.match(value).hasMatch()) return QColor(value);
    // A name; "transparent" is one of Qt's, but no colour to show.
    for (const QString& name : QColor::colorNames())
        if (name.compare(value, Qt::CaseInsensitive) == 0 && name != "transparent")
            return QColor(name);
    return std::nullopt;
}

namespace {

// The styles a font may name after its size, each a setter of QFont.
const struct {
    const char* name;
    // A pointer to the setter lets one loop apply whichever style matched.
    void (QFont::*set)(bool);
} kFontStyles[] = {{"bold", &QFont::setBold},
                   {"italic", &QFont::setItalic},
                   {"underline", &QFont::setUnderline},
                   {"strikeout", &QFont::setStrikeOut}};

// False for an unknown style and for a repeated one. Names are compared trimmed and in lower case,
// so "bold, Bold" fails at its second style; so does the empty part that a trailing comma leaves.
bool SetFontStyle(QFont& font, const QString& style, QStringList& named) {
    const QString name = style.trimmed().toLower();
    if (named.contains(name)) return false;
    for (const auto& known : kFontStyles) {
        if (name != QLatin1String(known.name)) continue;
        (font.*known.set)(true);
        named << name;
        return true;
    }
    return false;
}

}  // namespace

std::optional<QFont> ReadFont(const QString& value) {
    const QStringList parts = value.split(',');
    if (parts.size() < 2) return std::nullopt;
    const QString family = parts[0].trimmed();
    bool number = false;
    const double points = parts[1].trimmed().toDouble(&number);
    // The size may have a fraction: "Arial,10.5" is taken, while "Arial,0.5" and "Arial,1001" are
    // refused, as is an empty family.
    if (family.isEmpty() || !number || points < 1 || points > kMaxFontPoints) return std::nullopt;
    QFont font(family);
    font.setPointSizeF(points);
    QStringList named;
    // Styles start at the third part. One bad style rejects the whole font, so a half-applied font
    // is never returned.
    for (int i = 2; i < parts.size(); ++i)
        if (!SetFontStyle(font, parts[i], named)) return std::nullopt;
    return font;
}

std::optional<ScreenChoice> ReadScreen(const QString& value) {
    const QString given = value.trimmed();
    if (given.isEmpty()) return std::nullopt;
    static const QRegularExpression kDigits("^[0-9]+$");
    // Anything not made of digits alone is an output's name, so "HDMI-1" and even "-1" are names.
    if (!kDigits.match(given).hasMatch()) return ScreenChoice{given, 0};
    bool fits = false;
    const int number = given.toInt(&fits);
    // Digits alone can still be wrong: "0" is below the first monitor and "99999999999" overflows
    // an int. Refusing 0 also keeps number == 0 free to mean "chosen by name".
    if (!fits || number < 1) return std::nullopt;
    return ScreenChoice{{}, number};
}

std::optional<bool> ReadSwitch(const QString& value) {
    const QString word = value.trimmed().toLower();
    if (word == "1" || word == "true" || word == "yes" || word == "on") return true;
    if (word == "0" || word == "false" || word == "no" || word == "off") return false;
    return std::nullopt;
}

QString ReadEscapes(const QString& value) {
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        // A null character stands in past the end, so a lone backslash closing the value matches
        // neither escape and is kept.
        const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
        if (value[i] == '\\' && next == 'n') {
            text += "\r\n";
            ++i;
        } else if (value[i] == '\\' && next == '\\') {
            text += '\\';
            // Skipping the second backslash stops it from starting another escape: two backslashes
            // and an "n" give one backslash and an "n", not a line break.
            ++i;
        } else {
            text += value[i];
        }
    }
    return text;
}

namespace {

// Reads one value into its choice; false when it is wrong.
using ChoiceReader =
    std::function<bool(StartChoices&, const QString& value, const QString& folder)>;

// Builds a table reader from a StartChoices member and a value reader. The folder is ignored, and
// the member is written only when the value is good, so a wrong one leaves it as it was.
template <class T>
ChoiceReader Into(std::optional<T> StartChoices::*choice,
                  std::optional<T> (*read)(const QString&)) {
    return [choice, read](StartChoices& choices, const QString& value, const QString&) {
        const std::optional<T> got = read(value);
        if (got) choices.*choice = got;
        return got.has_value();
    };
}

bool ReadTextFileChoice(StartChoices& choices, const QString& value, const QString& folder) {
    if (value.trimmed().isEmpty()) return false;
    // An absolute path stays as it is; a relative one is joined to the folder and its ".." steps
    // resolved: "../a.txt" in "/home/desk" gives "/home/a.txt". Whether the file exists is not
    // checked here.
    choices.textFile = QDir::cleanPath(QDir(folder).absoluteFilePath(value));
    return true;
}

bool ReadTextChoice(StartChoices& choices, const QString& value, const QString&) {
    // Bounded as a text file is, so that the text box lays it out at once.
    QString text = ReadEscapes(value);
    // The limit is checked after the escapes are read, on the text that would be stored.
    if (SavedSize(text) > kMaxTextFileBytes) return false;
    choices.text = std::move(text);
    return true;
}

// A command-line option that sets a key.
struct KeyOption {
    const char* option;
    const char* impliedValue;  // a flag's; nullptr: the option takes one
};

struct DeskKey {
    const char* key;
    ChoiceReader read;
    const char* expected;  // what a wrong value should have been, said with it
    std::vector<KeyOption> options;
};

// The wordings shared by keys of the same kind; they fill the "atteso" part of the problem line.
const char* const kSwitch = "1 o 0";
const char* const kColour = "#RRGGBB o il nome di un colore";
const char* const kFont = "FAMIGLIA,DIMENSIONE[,bold][,italic][,underline][,strikeout]";
const char* const kScreen = "il nome di un'uscita o un numero da 1";

// Every [desk] key, in the order the help lists their options.
const std::vector<DeskKey>& DeskKeyTable() {
    using C = StartChoices;
    // clang-format off
    static const std::vector<DeskKey> kKeys = {
        {"text-file",    ReadTextFileChoice,                 "il nome di un file",       {{"--text-file", nullptr}}},
        {"text",         ReadTextChoice,                     "un testo di al più 8 KiB", {{"--text", nullptr}}},
        {"fit",          Into(&C::fit, ReadSwitch),          kSwitch,                    {{"--fit", "1"}}},
        {"proportional", Into(&C::proportional, ReadSwitch), kSwitch,                    {{"--proportional", "1"}}},
        {"picture",      Into(&C::picture, ReadSwitch),      kSwitch,                    {{"--no-picture", "0"}}},
        {"centre",       Into(&C::centre, ReadSwitch),       kSwitch,                    {{"--centre", "1"}}},
        {"background",   Into(&C::background, ReadColour),   kColour,                    {{"--background", nullptr}}},
        {"text-colour",  Into(&C::textColour, ReadColour),   kColour,                    {{"--text-colour", nullptr}}},
        {"font",         Into(&C::font, ReadFont),           kFont,                      {{"--font", nullptr}}},
        {"screen",       Into(&C::screen, ReadScreen),       kScreen,                    {{"--screen", nullptr}}},
        {"full-screen",  Into(&C::fullScreen, ReadSwitch),   kSwitch,                    {{"--full-screen", "1"}}},
        {"show",         Into(&C::show, ReadSwitch),         kSwitch,                    {{"--show", "1"}}},
        {"follow",       Into(&C::follow, ReadSwitch),       kSwitch,                    {{"--follow", "1"}, {"--no-follow", "0"}}},
    };
    // clang-format on
    return kKeys;
}

// The table's row of the key, or nullptr.
const DeskKey* FindDeskKey(const QString& key) {
    // The returned pointer stays valid, since the table is built once and lives until the program
    // ends.
    for (const DeskKey& row : DeskKeyTable())
        if (key == QLatin1String(row.key)) return &row;
    return nullptr;
}

QString WrongValueText(const QString& where, const DeskKey& key, const QString& value) {
    // One line, whatever was given: a long value shows by its start.
    constexpr qsizetype kShown = 40;
    // A value of 40 characters shows whole; one of 41 shows its first 40 and "...".
    QString shown = value.left(kShown);
    shown.replace('\n', ' ');
    if (value.size() > kShown) shown += "...";
    // All three texts go into one arg() call, because chained calls would also replace a "%3" that
    // the user typed in the value.
    return QString("valore non valido per %1: \"%2\" (atteso: %3), ignorato")
        .arg(where, shown, QString::fromUtf8(key.expected));
}

// The option a wrong value of the command line is said by: the key's first.
QString OptionOfKey(const DeskKey& key) {
    // The values carry only their key, so a wrong value for "follow" is said by "--follow"
    // whichever of its two options was given. A key without options would go by its own name.
    return QString::fromLatin1(key.options.empty() ? key.key : key.options.front().option);
}

// Reads the values of one place; the keys it took.
QStringList ReadPlace(StartChoices& choices, const DeskValues& values, const QString& folder,
                      bool commandLine, const QStringList& taken) {
    QStringList took;
    for (const auto& [key, value] : values) {
        const DeskKey* row = FindDeskKey(key);
        // Unknown keys and keys already taken are passed over without a problem line, so a wrong
        // value in the file goes unmentioned when the command line has settled that key.
        if (!row || taken.contains(key)) continue;
        if (row->read(choices, value, folder)) {
            // Only a value that was read marks its key as taken; after a wrong one the key stays
            // open for the next place.
            took << key;
            continue;
        }
        const QString where = commandLine ? OptionOfKey(*row) : "[desk] " + key;
        choices.problems << WrongValueText(where, *row, value);
    }
    return took;
}

}  // namespace

QStringList DeskKeys() {
    QStringList keys;
    for (const DeskKey& row : DeskKeyTable()) keys << QString::fromLatin1(row.key);
    return keys;
}

const std::vector<DeskOption>& DeskOptions() {
    static const std::vector<DeskOption> kOptions = [] {
        std::vector<DeskOption> options;
        // Flattens the table to one entry per option, so the "follow" row gives two entries with
        // the same key and flag values "1" and "0".
        for (const DeskKey& row : DeskKeyTable())
            for (const KeyOption& option : row.options)
                options.push_back({option.option, row.key, option.impliedValue});
        return options;
    }();
    return kOptions;
}

const DeskOption* FindDeskOption(const QString& option) {
    for (const DeskOption& known : DeskOptions())
        if (option == QLatin1String(known.option)) return &known;
    return nullptr;
}

StartChoices ReadStartChoices(const DeskValues& fromFile, const QString& fileFolder,
                              const DeskValues& fromLine, const QString& lineFolder) {
    StartChoices choices;
    // With background "blu" on the line and "red" in the file, this pass adds a problem line and
    // leaves the key open, and the file's pass then sets red.
    QStringList taken = ReadPlace(choices, fromLine, lineFolder, true, {});
    // The text is one choice: the command line's either way replaces the file's.
    if (taken.contains("text") || taken.contains("text-file"))
        taken << "text"
              << "text-file";
    ReadPlace(choices, fromFile, fileFolder, false, taken);
    return choices;
}

int FindScreen(const QStringList& names, const ScreenChoice& choice) {
    // Numbers count from 1 and the index from 0: with two monitors, 2 gives index 1 and 3 gives
    // -1.
    if (choice.number > 0) return choice.number <= names.size() ? choice.number - 1 : -1;
    // The exact match goes first, so that of two names differing only in case the one typed is
    // found.
    const int exact = int(names.indexOf(choice.name));
    if (exact >= 0) return exact;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(choice.name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString ScreenChoiceText(const ScreenChoice& choice) {
    return choice.number > 0 ? QString::number(choice.number) : choice.name;
}

QString MissingScreenText(const ScreenChoice& choice, const QStringList& names) {
    return QString("lo schermo \"%1\" non c'è (schermi: %2), la schermata va su quello del "
                   "Designer")
        .arg(ScreenChoiceText(choice), names.join(", "));
}

QString UnreadableTextFileText(const QString& path) {
    return QString("impossibile leggere il file di testo \"%1\", il testo resta com'era")
        .arg(QDir::toNativeSeparators(path));
}

void ReportStartProblem(const QString& line) {
    if (startProblemSeam) {
        startProblemSeam(line);
        return;
    }
    // The joined string is a temporary that lives until fputs returns, which keeps qPrintable's
    // pointer valid.
    std::fputs(qPrintable(QCoreApplication::applicationName() + ": " + line + "\n"), stderr);
}

}  // namespace platform
