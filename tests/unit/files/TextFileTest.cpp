/*
 * Exercises loading and saving of text files on real files in temporary folders. Bytes on disk go
 * through LoadTextFile into a string and back through SaveTextFile into bytes, and the tests
 * compare both ends. The failure tests check the wording carried by platform::Error, then look at
 * the folder again, where old contents, names and kinds of entry must be as before. Cases that
 * measure peak memory, lower a limit for good or die by a signal run in a child process, which
 * reports through its exit code. The sync functions defined here take the place of the C
 * library's, so that killAtSync can pick the moment of death.
 */
#include "platform/files/TextFile.h"
#include "platform/components/Memo.h"
#include "platform/core/Error.h"
#include "platform/core/TextCodec.h"

#include "ChildProcess.h"
#include "FileFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

using platform::LoadTextFile;
using platform::NormaliseLineBreaks;
using platform::SaveTextFile;

namespace {
// Set in a child that is to die at the moment its save has written every byte.
bool killAtSync = false;
}  // namespace

// The save's flush to disk, as seen from a test: the real one, unless the
// process is to be killed there.
extern "C" int fdatasync(int fd) {
    // SIGKILL can't be caught or blocked, so no cleanup code of the save gets to run after this
    // point.
    if (killAtSync) ::raise(SIGKILL);
    // The raw system call is needed because calling fdatasync by name would come straight back
    // into this function.
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}
// Defined alongside fdatasync so that the kill works whichever of the two a save uses to flush.
extern "C" int fsync(int fd) {
    if (killAtSync) ::raise(SIGKILL);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

// Without a size the text ends at its first NUL; with one, embedded NULs are kept. Bytes("a\0b",
// 3) gives three bytes, where the default would give just "a".
QByteArray Bytes(const char* text, qsizetype size = -1) {
    return size < 0 ? QByteArray(text) : QByteArray(text, size);
}

TEST(NormaliseLineBreaksTest, EveryKindOfBreakBecomesOneCrLf) {
    // Only CR followed by LF counts as one break. In "a\n\rb" the order is reversed, so it holds
    // two breaks. In "a\r\r\nb\n\n" the first CR stands alone and the second pairs with its LF,
    // which makes two breaks before the b and two after it.
    const std::pair<QString, QString> cases[] = {{"uno\ndue", "uno\r\ndue"},
                                                 {"uno\rdue", "uno\r\ndue"},
                                                 {"uno\r\ndue", "uno\r\ndue"},
                                                 {"a\n\rb", "a\r\n\r\nb"},
                                                 {"a\r\r\nb\n\n", "a\r\n\r\nb\r\n\r\n"},
                                                 {"\r", "\r\n"},
                                                 {"", ""},
                                                 {"senza a capo", "senza a capo"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NormaliseLineBreaks(text), expected) << text.toStdString();
}

// A file as another program wrote it, what the text box then holds, and the
// bytes that saving that text writes.
struct RoundTrip {
    const char* what;
    QByteArray file;
    QString text;
    QByteArray saved;
};

// googletest finds this by argument-dependent lookup and prints the row's label in place of a dump
// of the struct's bytes.
void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.what; }

class TextRoundTripTest : public testing::TestWithParam<RoundTrip> {
protected:
    // googletest builds a new fixture object for each test, so every row starts with an empty
    // folder, which is removed when the object is destroyed.
    QTemporaryDir folder_;
};

TEST_P(TextRoundTripTest, ReadsIntoTheTextBoxAndSavesItBack) {
    const RoundTrip& c = GetParam();
    const QString source = folder_.filePath("sorgente.txt");
    // The save goes to a second name, so the bytes checked at the end can't be left over from the
    // source file.
    const QString target = folder_.filePath("copia.txt");
    WriteBytes(source, c.file);

    platform::Memo memo;
    // Passing the text through the Memo, not straight from load to save, also shows whether the
    // text box alters anything, such as a NUL, a non-breaking space or a line separator.
    memo.setText(LoadTextFile(source));
    EXPECT_EQ(memo.text(), c.text);
    SaveTextFile(target, memo.text());
    EXPECT_EQ(ReadBytes(target), c.saved);
}

// The Windows-1252 row reaches this same text from the single bytes E8 and 80. It is saved as
// UTF-8, so there the saved bytes differ from those read.
const QString kCaffe = QString::fromUtf8("caff\xC3\xA8 \xE2\x82\xAC");  // "caffè €"

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, TextRoundTripTest,
    testing::Values(
        RoundTrip{"LF only",                      "uno\ndue\n",                   "uno\r\ndue\r\n",                     "uno\r\ndue\r\n"},
        RoundTrip{"CR only",                      "uno\rdue",                     "uno\r\ndue",                         "uno\r\ndue"},
        RoundTrip{"mixed",                        "a\r\nb\nc\rd",                 "a\r\nb\r\nc\r\nd",                   "a\r\nb\r\nc\r\nd"},
        RoundTrip{"no final break",               "uno\r\ndue",                   "uno\r\ndue",                         "uno\r\ndue"},
        RoundTrip{"empty",                        "",                             "",                                   ""},
        RoundTrip{"Windows-1252",                 "caff\xE8 \x80",                kCaffe,                               "caff\xC3\xA8 \xE2\x82\xAC"},
        RoundTrip{"UTF-8",                        "caff\xC3\xA8 \xE2\x82\xAC",    kCaffe,                               "caff\xC3\xA8 \xE2\x82\xAC"},
        RoundTrip{"UTF-8 with a byte order mark", "\xEF\xBB\xBFuno",              "uno",                                "uno"},
        RoundTrip{"NUL byte",                     Bytes("a\0b", 3),               QString("a") + QChar(0) + "b",        Bytes("a\0b", 3)},
        RoundTrip{"non-breaking space and tab",   "a\xC2\xA0" "b\tc",             QString("a") + QChar(0xA0) + "b\tc",  "a\xC2\xA0" "b\tc"},
        RoundTrip{"line separator",               "a\xE2\x80\xA8" "b",            QString("a") + QChar(0x2028) + "b",   "a\xE2\x80\xA8" "b"}),
    [](const testing::TestParamInfo<RoundTrip>& info) {
        // googletest accepts only letters, digits and underscores in a parameter name, so "UTF-8"
        // becomes "UTF_8". Two labels that differ only in punctuation would collide, and names
        // must be unique within the suite.
        std::string name;
        // The cast to unsigned char matters because std::isalnum is undefined for negative values,
        // which a plain char can hold.
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });
// clang-format on

class TextFileTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return folder_.filePath(name); }
    QTemporaryDir folder_;
};

TEST_F(TextFileTest, SavingUnoWritesThreeBytes) {
    // Three bytes means that no byte order mark is put in front and no line break is added at the
    // end.
    SaveTextFile(Path("prova.txt"), "uno");
    EXPECT_EQ(ReadBytes(Path("prova.txt")), "uno");
}

TEST_F(TextFileTest, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsMode) {
    // Fixing the mask makes the expected mode independent of the shell that runs the test: 0666
    // without 022 is 0644. The mask belongs to the whole process, so the old one is put back once
    // the saves are done.
    const mode_t mask = ::umask(022);
    SaveTextFile(Path("nuovo.txt"), "uno");
    WriteBytes(Path("vecchio.txt"), "vecchio");
    // 0600 differs from the 0644 a new file gets here, so a replacement that merely took the
    // default mode would be noticed.
    QFile::setPermissions(Path("vecchio.txt"), QFile::ReadOwner | QFile::WriteOwner);
    SaveTextFile(Path("vecchio.txt"), "nuovo");
    ::umask(mask);

    // Qt keeps owner, user, group and others in one hex digit each. The mask drops the owner
    // digit, so the hex value 0x0644 reads just like the octal mode 0644.
    EXPECT_EQ(QFileInfo(Path("nuovo.txt")).permissions() & 0x0FFF, QFile::Permissions(0x0644));
    EXPECT_EQ(QFileInfo(Path("vecchio.txt")).permissions() & 0x0FFF, QFile::Permissions(0x0600));
    EXPECT_EQ(ReadBytes(Path("vecchio.txt")), "nuovo");
}

TEST_F(TextFileTest, SavingThroughALinkReplacesWhatItPointsTo) {
    WriteBytes(Path("vero.txt"), "vecchio");
    MakeLink(Path("vero.txt"), Path("collegamento.txt"));
    SaveTextFile(Path("collegamento.txt"), "nuovo");
    // Renaming a new file over the name as given would turn the link into a regular file. This
    // check catches that, and the next one that the text reached the file behind the link.
    EXPECT_TRUE(QFileInfo(Path("collegamento.txt")).isSymLink());
    EXPECT_EQ(ReadBytes(Path("vero.txt")), "nuovo");
}

TEST_F(TextFileTest, OpeningWhatIsNotARegularFileFailsAtOnce) {
    QDir(folder_.path()).mkdir("cartella.txt");
    MakeFifo(Path("tubo.txt"));  // with no writer: a blocking open would wait forever
    MakeSocket(Path("presa.txt"));
    // The fifo and the socket get different reasons because Linux refuses to open a socket's name
    // at all, with ENXIO, whereas a fifo can be opened and has to be recognised by its type.
    const std::pair<const char*, const char*> cases[] = {
        {"assente.txt", "non esiste"},
        {"cartella.txt", "è una cartella"},
        {"tubo.txt", "non è un file normale"},
        {"presa.txt", "dispositivo o indirizzo inesistente"},
        {"", "non esiste"}};
    for (const auto& [name, reason] : cases) {
        // Path would put the temporary folder in front, so the row with no name passes an empty
        // string directly.
        const QString path = *name ? Path(name) : QString();
        try {
            LoadTextFile(path);
            // Reached only when nothing was thrown. It records a failure without leaving the test,
            // so the remaining rows still run.
            ADD_FAILURE() << name << " was opened";
        } catch (const platform::Error& error) {
            EXPECT_EQ(error.Message(),
                      QString("Impossibile aprire il file \"%1\": %2").arg(path, reason));
        }
    }
}

// Hidden and System make dot files, fifos, sockets and device nodes show up too, so a temporary
// file left by a save can't go unnoticed. The list comes sorted by name, which lets two of them be
// compared directly.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Growing an empty file by resize leaves a hole that reads as zeros, so even the 200 MB case costs
// next to no disk space where the file system supports holes. Failing to make the file ends the
// whole run, since the test would prove nothing without it.
void MakeSparse(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make %s", qPrintable(path));
}

constexpr long kMegabyte = 1024;  // in the kilobytes of ru_maxrss

// A file over the bound is refused before a byte of it is read; one at the
// bound, even of binary data, loads.
TEST_F(TextFileTest, AFileOverTheBoundFailsWithoutBeingRead) {
    struct Case {
        const char* name;
        qint64 size;
        bool loads;
    };
    // The first two rows sit on either side of the bound, one byte apart. The third is so large
    // that reading it into memory would break the peak limit checked below, even if the load then
    // failed.
    const Case cases[] = {{"al-limite.txt", platform::kMaxTextFileBytes, true},
                          {"oltre.txt", platform::kMaxTextFileBytes + 1, false},
                          {"enorme.txt", qint64(200) << 20, false}};
    for (const Case& c : cases) {
        const QString path = Path(c.name);
        MakeSparse(path, c.size);
        // The child's exit code tells the cases apart: 0 loaded in full, 2 loaded with another
        // length, 1 refused with the expected message, 3 refused with some other one.
        const ChildOutcome outcome = RunInChild([&] {
            try {
                // The file is all zero bytes, each of which becomes one character, and there are
                // no line breaks to widen, so the text length must equal the file size.
                return LoadTextFile(path).size() == c.size ? 0 : 2;
            } catch (const platform::Error& error) {
                return error.Message() ==
                               QString("Impossibile aprire il file \"%1\": il file è troppo grande")
                                   .arg(path)
                           ? 1
                           : 3;
            }
        });
        EXPECT_EQ(outcome.code, c.loads ? 0 : 1) << c.name;
        // 32 * 1024 is 32768 kilobytes. It holds for the file that loads as well as for the
        // refused ones.
        EXPECT_LT(outcome.extraPeakKilobytes, 32 * kMegabyte) << c.name;
    }
}

// With the signal at its default, a write past the file-size limit would end
// the process, the user's text with it.
TEST_F(TextFileTest, ASaveOverTheFileSizeLimitFailsAndTheProcessGoesOn) {
    WriteBytes(Path("vecchio.txt"), "vecchio testo");
    const QStringList before = Entries(folder_.path());
    const ChildOutcome outcome = RunInChild([&] {
        // An ignored signal is inherited by a child, so the default is set explicitly; otherwise
        // the outcome would depend on how the tests were started.
        std::signal(SIGXFSZ, SIG_DFL);
        // Both the soft and the hard limit are 64 bytes, far below the 4096 to be written. An
        // ordinary process can't raise its hard limit again, which is why this happens in a child.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            SaveTextFile(Path("vecchio.txt"), QString(4096, 'n'));
            return 2;
        } catch (const platform::Error& error) {
            return error.Message().endsWith("il file è troppo grande") ? 0 : 1;
        }
    });
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(ReadBytes(Path("vecchio.txt")), "vecchio testo");
    EXPECT_EQ(Entries(folder_.path()), before);
}

// Killed with every byte written but before the new file took the old one's
// place: nothing of the save may stay behind.
TEST_F(TextFileTest, ASaveKilledHalfWayLeavesNoFileBehind) {
    WriteBytes(Path("vecchio.txt"), "vecchio testo");
    const QStringList before = Entries(folder_.path());
    // One target exists and the other doesn't. In both cases the folder must list just what it did
    // before.
    for (const QString& target : {Path("vecchio.txt"), Path("nuovo.txt")}) {
        const ChildOutcome outcome = RunInChild([&] {
            // Set inside the child, so saves made by the test process itself still sync normally.
            killAtSync = true;
            SaveTextFile(target, QString(1 << 20, 'n'));
            // Reached only if the save finishes without syncing. The child then ends without
            // SIGKILL, and the check on the signal fails.
            return 0;
        });
        EXPECT_EQ(outcome.signal, SIGKILL) << target.toStdString();
        EXPECT_EQ(ReadBytes(Path("vecchio.txt")), "vecchio testo");
        EXPECT_EQ(Entries(folder_.path()), before);
    }
}

// lstat looks at the entry itself, so a link reports as a link and not as its target. A path that
// can't be examined gives 0, which matches no kind of file, so an entry that vanished differs from
// its recorded kind.
mode_t KindOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Only a regular file is replaced; anything else, reached directly or
// through a link, stays what it was.
TEST_F(TextFileTest, ASaveOverWhatIsNotARegularFileTouchesNothing) {
    MakeFifo(Path("tubo.txt"));
    MakeSocket(Path("presa.txt"));
    MakeLink(Path("tubo.txt"), Path("al-tubo.txt"));
    QStringList targets = {Path("tubo.txt"), Path("presa.txt"), Path("al-tubo.txt")};
    // A twin of /dev/null, if this user may make device nodes.
    if (::mknod(QFile::encodeName(Path("nulla")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        MakeLink(Path("nulla"), Path("al-dispositivo.txt"));
        targets << Path("nulla") << Path("al-dispositivo.txt");
    }
    // Taken after the last entry is made, so it covers the device node and its link when they
    // exist.
    const QStringList before = Entries(folder_.path());
    std::map<QString, mode_t> kinds;
    for (const QString& name : before) kinds[name] = KindOf(Path(name));

    for (const QString& target : targets) {
        try {
            SaveTextFile(target, "testo");
            ADD_FAILURE() << target.toStdString() << " was written";
        } catch (const platform::Error& error) {
            // The message names the path as it was given; for a link that is the link's own path,
            // not the one it points to.
            EXPECT_EQ(
                error.Message(),
                QString("Impossibile salvare il file \"%1\": non è un file normale").arg(target));
        }
    }
    EXPECT_EQ(Entries(folder_.path()), before);
    // Equal names aren't enough: a regular file renamed over the fifo would leave the list
    // unchanged, and only its kind would give it away.
    for (const QString& name : before)
        EXPECT_EQ(KindOf(Path(name)), kinds[name]) << name.toStdString();
}

// A name that is not valid UTF-8 is read and written by its own bytes.
TEST_F(TextFileTest, ANameThatIsNotUtf8OpensAndSavesThatFile) {
    // E8 starts a three-byte sequence in UTF-8 and the full stop can't continue it, so the name is
    // invalid as UTF-8.
    const QByteArray bytes = QFile::encodeName(folder_.path()) + "/caff\xE8.txt";  // Windows-1252
    const RawNamedFile file(bytes, "vecchio");
    const QString name = platform::DecodeFileName(bytes);
    EXPECT_EQ(LoadTextFile(name), "vecchio");
    SaveTextFile(name, "nuovo");
    EXPECT_EQ(LoadTextFile(name), "nuovo");
    EXPECT_EQ(RawEntries(folder_.path()),
              QList<QByteArray>({"caff\xE8.txt"}));  // the same file, not a second one
}

// A save that fails reports the system's reason and leaves the target, and
// the folder, as they were.
TEST_F(TextFileTest, AFailedSaveLeavesTheOldFileWhole) {
    WriteBytes(Path("vecchio.txt"), "vecchio testo");
    // A plain file that serves as a folder in the path "file/nota.txt", which makes the system
    // answer ENOTDIR.
    WriteBytes(Path("file"), "");
    QDir(folder_.path()).mkdir("cartella.txt");
    struct Case {
        QString target;
        QString reason;
        rlim_t sizeLimit;
    };
    const Case cases[] = {
        {Path("manca/nota.txt"), "la cartella non esiste", RLIM_INFINITY},
        {Path("file/nota.txt"), "una parte del percorso non è una cartella", RLIM_INFINITY},
        {Path("cartella.txt"), "è una cartella", RLIM_INFINITY},
        {Path("vecchio.txt"), "il file è troppo grande", 64}};  // as on a full disk
    const QStringList before = Entries(folder_.path());
    for (const Case& c : cases) {
        try {
            // Declared inside the try block, so it is destroyed before the handler runs and before
            // the checks on the old file and the folder.
            const FileSizeLimit limit(c.sizeLimit);
            SaveTextFile(c.target, QString(4096, 'n'));
            ADD_FAILURE() << c.target.toStdString() << " was written";
        } catch (const platform::Error& error) {
            EXPECT_EQ(error.Message(),
                      QString("Impossibile salvare il file \"%1\": %2").arg(c.target, c.reason));
        }
        EXPECT_EQ(ReadBytes(Path("vecchio.txt")), "vecchio testo");
        EXPECT_EQ(Entries(folder_.path()), before);
    }
}

TEST_F(TextFileTest, AReadOnlyFileIsNotReplacedUnlessTheUserMayWriteIt) {
    WriteBytes(Path("sola-lettura.txt"), "vecchio");
    QFile::setPermissions(Path("sola-lettura.txt"), QFile::ReadOwner);
    // Asking the system, not assuming a refusal, keeps the test valid for a superuser too, for
    // whom access grants writing despite the mode.
    const bool mayWrite =
        ::access(QFile::encodeName(Path("sola-lettura.txt")).constData(), W_OK) == 0;
    bool saved = true;
    try {
        SaveTextFile(Path("sola-lettura.txt"), "nuovo");
    } catch (const platform::Error& error) {
        saved = false;
        EXPECT_EQ(error.Message(), QString("Impossibile salvare il file \"%1\": accesso negato")
                                       .arg(Path("sola-lettura.txt")));
    }
    // Only the superuser may write a read-only file, and then saving replaces it.
    EXPECT_EQ(saved, mayWrite);
    EXPECT_EQ(ReadBytes(Path("sola-lettura.txt")), mayWrite ? "nuovo" : "vecchio");
}

}  // namespace

// The system's reasons as the messages word them, in Italian whatever the
// locale; a missing name is the file when opening and its folder when saving.
TEST(FailureReason, WordsTheCommonErrorsInItalian) {
    using platform::FileAction;
    // ENOENT is worded differently for opening and saving, while EACCES reads the same for both.
    const struct {
        FileAction action;
        int error;
        const char* reason;
    } cases[] = {{FileAction::Open, ENOENT, "non esiste"},
                 {FileAction::Save, ENOENT, "la cartella non esiste"},
                 {FileAction::Save, EACCES, "accesso negato"},
                 {FileAction::Open, EACCES, "accesso negato"},
                 {FileAction::Save, EPERM, "operazione non permessa"},
                 {FileAction::Save, EISDIR, "è una cartella"},
                 {FileAction::Save, ENOTDIR, "una parte del percorso non è una cartella"},
                 {FileAction::Save, ENOSPC, "il disco è pieno"},
                 {FileAction::Save, EDQUOT, "lo spazio concesso all'utente sul disco è esaurito"},
                 {FileAction::Save, EROFS, "il disco è in sola lettura"},
                 {FileAction::Save, EEXIST, "il file esiste già"},
                 {FileAction::Open, EIO, "errore di lettura o scrittura sul disco"},
                 {FileAction::Save, EFBIG, "il file è troppo grande"},
                 {FileAction::Save, ENAMETOOLONG, "il nome è troppo lungo"},
                 {FileAction::Open, ELOOP, "troppi collegamenti simbolici nel percorso"},
                 {FileAction::Open, EMFILE, "troppi file aperti"},
                 {FileAction::Save, ETXTBSY, "il file è in uso"},
                 // Any other by its symbol, or its number when it has none.
                 {FileAction::Save, EXDEV, "errore del sistema EXDEV"},
                 {FileAction::Open, 4000, "errore del sistema 4000"}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::FailureReason(c.action, c.error), QString::fromUtf8(c.reason))
            << c.error;
}
