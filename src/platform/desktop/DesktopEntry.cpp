#include "DesktopEntry.h"

#include "platform/core/TextCodec.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

namespace {

// The program's path: as given when it names a folder, else found on PATH
// before the fork, since the child may only make plain system calls.
QByteArray ProgramPath(const QString& program) {
    if (program.contains('/')) return EncodeFileName(program);
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QByteArray() : EncodeFileName(found);
}

// In the child: a session of its own, and a grandchild, reaped by init, that
// executes the program; an exec that fails writes its error to `report`.
[[noreturn]] void ExecuteDetached(const char* program, char* const* argv, int report) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ::execv(program, argv);
    const int error = errno;
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

// Starts the program detached with these arguments as bytes: a file name
// that is not UTF-8 reaches it as it is on disk, which QProcess, taking its
// arguments as text, cannot do. True once the program has been executed.
bool StartDetached(const QStringList& arguments) {
    const QByteArray program = ProgramPath(arguments.constFirst());
    if (program.isEmpty()) return false;
    std::vector<QByteArray> bytes;
    bytes.reserve(arguments.size());
    for (const QString& argument : arguments) bytes.push_back(EncodeFileName(argument));
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& argument : bytes) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) ExecuteDetached(program.constData(), argv.data(), report[1]);
    ::close(report[1]);
    int status = 1;
    if (child > 0)
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Closed without a word once the program is executed.
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace

bool LaunchDesktopEntry(const QString& entryPath, const QString& file) {
    const std::optional<QStringList> arguments = ExecArguments(DesktopEntryExec(entryPath), file);
    if (!arguments) return false;
    return StartDetached(*arguments);
}

}  // namespace platform
