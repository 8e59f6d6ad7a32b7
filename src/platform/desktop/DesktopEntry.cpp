#include "DesktopEntry.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

namespace platform {

namespace {

// The key file's escapes: \s \n \t \r and \\.
QString Unescaped(const QString& value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == 's')
            text += ' ';
        else if (next == 'n')
            text += '\n';
        else if (next == 't')
            text += '\t';
        else if (next == 'r')
            text += '\r';
        else
            text += next;
    }
    return text;
}

// The Exec line in words: blanks separate them, double quotes keep them
// together, and inside quotes a backslash keeps the next " ` $ or \ as is.
std::optional<QStringList> SplitExec(const QString& exec) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                word += exec[++i];
            else
                word += c;
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words << word;
    return words;
}

bool IsFileCode(QChar code) { return QStringLiteral("fFuU").contains(code); }

// One word with its field codes expanded; `usedFile` tells whether the file went in.
QString ExpandWord(const QString& word, const QString& file, bool* usedFile) {
    QString expanded;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != '%' || i + 1 == word.size()) {
            expanded += word[i];
            continue;
        }
        const QChar code = word[++i];
        if (code == '%') {
            expanded += '%';
        } else if (IsFileCode(code)) {
            expanded += file;
            *usedFile = true;
        }
    }
    return expanded;
}

}  // namespace

std::optional<QStringList> ExecArguments(const QString& exec, const QString& file) {
    const std::optional<QStringList> words = SplitExec(exec);
    if (!words || words->isEmpty()) return std::nullopt;
    QStringList arguments;
    bool usedFile = false;
    for (const QString& word : *words) {
        const QString expanded = ExpandWord(word, file, &usedFile);
        // A word that was only a field code other than the file's goes away.
        if (!expanded.isEmpty() || !word.startsWith('%') || word.size() != 2) arguments << expanded;
    }
    if (arguments.isEmpty() || arguments.constFirst().isEmpty()) return std::nullopt;
    if (!usedFile) arguments << file;
    return arguments;
}

QString DesktopEntryExec(const QString& entryPath) {
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    QTextStream in(&file);
    bool inEntry = false;
    QString exec;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "Type" && value != "Application"))
            return QString();
        if (key == "Exec") exec = Unescaped(value);
    }
    return exec;
}

bool LaunchDesktopEntry(const QString& entryPath, const QString& file) {
    const std::optional<QStringList> arguments = ExecArguments(DesktopEntryExec(entryPath), file);
    if (!arguments) return false;
    return QProcess::startDetached(arguments->constFirst(), arguments->mid(1));
}

}  // namespace platform
