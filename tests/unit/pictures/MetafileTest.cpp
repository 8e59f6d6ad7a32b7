#include "PictureMaker.h"
#include "SandboxProbes.h"
#include "TestFiles.h"
#include "platform/core/Error.h"
#include "platform/pictures/decoders/MetafileDecoder.h"
#include "platform/pictures/decoders/MetafileFrame.h"
#include "platform/pictures/decoders/MetafileReply.h"
#include "platform/pictures/decoders/MetafileSandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

// Beside the program in a build tree; installed, in libexec/vellamora beside
// bin/, where Debian puts a program's private helpers.
TEST(MetafileHelperPlace, BesideTheProgramElseInItsHelpersFolder) {
    QTemporaryDir root;
    const QDir prefix(root.path());
    ASSERT_TRUE(prefix.mkpath("bin") && prefix.mkpath("libexec/vellamora"));
    const QString installed = prefix.filePath("libexec/vellamora/vellamora-metafile");
    EXPECT_EQ(pp::MetafileHelperFor(prefix.filePath("bin")), installed);

    const QString beside = prefix.filePath("bin/vellamora-metafile");
    QFile helper(beside);
    ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
    helper.close();
    EXPECT_EQ(pp::MetafileHelperFor(prefix.filePath("bin")), installed)
        << "a file beside that cannot run is no helper";
    ASSERT_TRUE(helper.setPermissions(helper.permissions() | QFile::ExeOwner));
    EXPECT_EQ(pp::MetafileHelperFor(prefix.filePath("bin")), beside);
}

TEST(MetafileFrame, EmfFrameAt96Ppi) {
    const auto frame = pp::EmfFrame(pm::Emf({400, 300}, Qt::white, Qt::red));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->known);
    EXPECT_EQ(frame->size, QSize(400, 300));
}

TEST(MetafileFrame, WmfPlaceableAndPlain) {
    const auto placeable = pp::WmfFrame(pm::Wmf({200, 100}, Qt::white, Qt::red, true));
    ASSERT_TRUE(placeable);
    EXPECT_TRUE(placeable->known);
    EXPECT_EQ(placeable->size, QSize(200, 100));
    const auto plain = pp::WmfFrame(pm::Wmf({200, 100}, Qt::white, Qt::red, false));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->known);
}

struct BadHeader {
    const char* name;
    pp::MetafileKind kind;
    QByteArray data;
};

void PrintTo(const BadHeader& c, std::ostream* os) { *os << c.name; }

class MetafileBadHeader : public testing::TestWithParam<BadHeader> {};

TEST_P(MetafileBadHeader, IsRefused) {
    EXPECT_FALSE(pp::ReadFrame(GetParam().kind, GetParam().data));
}

QByteArray EmfWithFrame(int right, int bottom) {
    QByteArray e = pm::Emf({100, 100}, Qt::white, Qt::red);
    qToLittleEndian<qint32>(right, e.data() + 32);
    qToLittleEndian<qint32>(bottom, e.data() + 36);
    return e;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MetafileBadHeader,
    testing::Values(
        BadHeader{"emfEmpty", pp::MetafileKind::Emf, QByteArray()},
        BadHeader{"emfShort", pp::MetafileKind::Emf,
                  pm::Emf({100, 100}, Qt::white, Qt::red).left(60)},
        BadHeader{"emfIsWmf", pp::MetafileKind::Emf, pm::Wmf({100, 100}, Qt::white, Qt::red, true)},
        BadHeader{"emfZeroFrame", pp::MetafileKind::Emf, EmfWithFrame(0, 0)},
        BadHeader{"emfHugeFrame", pp::MetafileKind::Emf, EmfWithFrame(0x7fffffff, 2540)},
        BadHeader{"wmfEmpty", pp::MetafileKind::Wmf, QByteArray()},
        BadHeader{"wmfIsEmf", pp::MetafileKind::Wmf, pm::Emf({100, 100}, Qt::white, Qt::red)},
        BadHeader{"wmfIsPng", pp::MetafileKind::Wmf,
                  QByteArray("\x89PNG\r\n\x1a\n0123456789abcdefghij", 28)}),
    [](const testing::TestParamInfo<BadHeader>& i) { return i.param.name; });

TEST(MetafileReply, RoundTripsAndRefusesMalformed) {
    const QByteArray header = pp::ReplyHeader({10, 5}, {2, 1});
    const QByteArray pixels("\x10\x20\x30\xff\xff\xff\xff\x80", 8);  // second pixel over-bright
    const pp::Decoded d = pp::ParseReply(header + pixels, 1 << 20);
    EXPECT_EQ(d.size, QSize(10, 5));
    ASSERT_EQ(d.image.size(), QSize(2, 1));
    const auto* line = reinterpret_cast<const quint32*>(d.image.constScanLine(0));
    EXPECT_EQ(line[0], 0xff302010u);
    EXPECT_EQ(line[1], 0x80808080u);  // clamped to a valid premultiplied colour
    EXPECT_THROW(pp::ParseReply(header + pixels.left(7), 1 << 20), platform::Error);
    EXPECT_THROW(pp::ParseReply(header + pixels + "x", 1 << 20), platform::Error);
    EXPECT_THROW(pp::ParseReply("VMF2" + header.mid(4) + pixels, 1 << 20), platform::Error);
    EXPECT_THROW(pp::ParseReply(header + pixels, 7), platform::Error);  // over the bound
    EXPECT_EQ(pp::ReplyLength(pp::ReplyHeader({1, 1}, {70000, 1}), 1LL << 40), -1);
}

class MetafileDecode : public testing::Test {
protected:
    void SetUp() override { pp::SetMetafileHelperPath(QStringLiteral(VELLAMORA_METAFILE_HELPER)); }
    TestFiles files_;
};

struct DrawCase {
    const char* name;
    bool emf;
    bool placeable;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class MetafileDraws : public MetafileDecode, public testing::WithParamInterface<DrawCase> {};

TEST_P(MetafileDraws, AtItsFrameSizeAndLarger) {
    const DrawCase& c = GetParam();
    const QSize frame(240, 120);
    const QByteArray data = c.emf ? pm::Emf(frame, Qt::white, Qt::red)
                                  : pm::Wmf(frame, Qt::white, Qt::red, c.placeable);
    const QString path = files_.Write(c.emf ? "rect.emf" : "rect.wmf", data);
    const auto decode = c.emf ? pp::DecodeEmf : pp::DecodeWmf;

    const pp::Decoded own = decode(path, {});
    if (c.placeable) {
        EXPECT_EQ(own.size, frame);
    }
    ASSERT_FALSE(own.image.isNull());
    EXPECT_EQ(own.image.format(), QImage::Format_ARGB32_Premultiplied);
    const QImage& i = own.image;
    EXPECT_EQ(i.pixel(i.width() / 2, i.height() / 2), 0xffff0000u);  // the red rectangle
    EXPECT_EQ(i.pixel(i.width() / 8, i.height() / 8), 0xffffffffu);  // the white background

    // Shown on a larger screen, it is drawn at that size, not scaled up.
    const pp::Decoded big = decode(path, {QSize(960, 480)});
    EXPECT_EQ(big.size, own.size);
    EXPECT_GE(big.image.width(), 960);
    EXPECT_EQ(big.image.pixel(big.image.width() / 2, big.image.height() / 2), 0xffff0000u);

    // Placed to fit a small client, it is drawn for the fitted rectangle;
    // asked for its size alone, it is not drawn at all.
    if (c.placeable) {
        pp::DecodeRequest sizeOnly;
        sizeOnly.sizeOnly = true;
        const pp::Decoded probed = decode(path, sizeOnly);
        EXPECT_TRUE(probed.IsNull());
        EXPECT_EQ(probed.size, own.size);

        pp::DecodeRequest fitted;
        fitted.placement = pp::Placement{{120, 120}, pp::Fit::StretchProportionally, 1};
        const pp::Decoded small = decode(path, fitted);
        EXPECT_LE(small.image.width(), 121);
        EXPECT_GE(small.image.width(), 120);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MetafileDraws,
                         testing::Values(DrawCase{"emf", true, true},
                                         DrawCase{"wmfPlaceable", false, true},
                                         DrawCase{"wmfPlain", false, false}),
                         [](const testing::TestParamInfo<DrawCase>& i) { return i.param.name; });

// A name that is not valid UTF-8 (a lone byte 0xE8, made on another
// system) draws: the file is opened by the name's own bytes.
TEST_F(MetafileDecode, ANameThatIsNotUtf8Draws) {
    for (const bool emf : {true, false}) {
        SCOPED_TRACE(emf ? "emf" : "wmf");
        const QString path =
            files_.WriteByBytes(emf ? "rett\xe8.emf" : "rett\xe8.wmf",
                                emf ? pm::Emf({240, 120}, Qt::white, Qt::red)
                                    : pm::Wmf({240, 120}, Qt::white, Qt::red, true));
        ASSERT_NE(QString::fromUtf8(platform::EncodeFileName(path)), path) << "not a foreign name";
        const pp::Decoded d = (emf ? pp::DecodeEmf : pp::DecodeWmf)(path, {});
        EXPECT_EQ(d.size, QSize(240, 120));
        ASSERT_FALSE(d.image.isNull());
        EXPECT_EQ(d.image.pixel(120, 60), 0xffff0000u);
    }
}

// Text takes the helper through fonts and fontconfig, under its filter: the
// black text over the white corner shows.
class MetafileText : public MetafileDecode, public testing::WithParamInterface<bool> {};

TEST_P(MetafileText, IsDrawn) {
    const bool emf = GetParam();
    const QSize frame(240, 120);
    const QString text = QStringLiteral("Testo");
    const QString path =
        emf ? files_.Write("text.emf", pm::Emf(frame, Qt::white, Qt::red, text))
            : files_.Write("text.wmf", pm::Wmf(frame, Qt::white, Qt::red, true, text));
    const pp::Decoded d = (emf ? pp::DecodeEmf : pp::DecodeWmf)(path, {});
    ASSERT_EQ(d.image.size(), frame);
    int dark = 0;
    for (int y = 0; y < frame.height() / 3; ++y)
        for (int x = 0; x < frame.width() / 3; ++x) dark += qGray(d.image.pixel(x, y)) < 64;
    EXPECT_GT(dark, 20);
}

INSTANTIATE_TEST_SUITE_P(Table, MetafileText, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "emf" : "wmf");
                         });

// A reply for a picture of `size` drawn as one pixel, as a shell's printf.
std::string OnePixelReply(QSize size) {
    std::string out = "printf '";
    for (char c : pp::ReplyHeader(size, {1, 1}) + QByteArray("abcd", 4)) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", unsigned(quint8(c)));
        out += octal;
    }
    return out + "'";
}

QString WriteScript(TestFiles& files, const std::string& body) {
    QString helper = files.Write("helper.sh", QByteArray("#!/bin/sh\n") + body.c_str() + "\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return helper;
}

// Helpers that misbehave: whatever they do, the decode fails cleanly.
struct FakeHelper {
    const char* name;
    std::string script;
};

void PrintTo(const FakeHelper& c, std::ostream* os) { *os << c.name; }

class MetafileBadHelper : public MetafileDecode, public testing::WithParamInterface<FakeHelper> {};

TEST_P(MetafileBadHelper, FailsCleanly) {
    pp::SetMetafileHelperPath(WriteScript(files_, GetParam().script));
    const QString path = files_.Write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));
    EXPECT_THROW(pp::DecodeEmf(path, {}), platform::Error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MetafileBadHelper,
    testing::Values(FakeHelper{"garbage", "head -c 100 /dev/urandom"},
                    FakeHelper{"endlessZeros", "exec cat /dev/zero"},
                    FakeHelper{"crashes", "kill -SEGV $$"}, FakeHelper{"exitsNonZero", "exit 3"},
                    FakeHelper{"nothing", "exit 0"},
                    // A 1 x 1 picture promised, 2 of its 4 bytes sent.
                    FakeHelper{"shortPixels",
                               OnePixelReply({100, 100}).substr(0, 8 + 4 * 22) + "'"},
                    // A whole reply, then more.
                    FakeHelper{"tooMuch", OnePixelReply({100, 100}) + "; printf 'efgh'"},
                    // A whole reply, but the helper reports failure.
                    FakeHelper{"replyThenFailure", OnePixelReply({100, 100}) + "; exit 1"},
                    // A whole reply for a picture of another size than the file's frame.
                    FakeHelper{"otherSize", OnePixelReply({65535, 65535})}),
    [](const testing::TestParamInfo<FakeHelper>& i) { return i.param.name; });

TEST_F(MetafileDecode, AWellFormedReplyIsAccepted) {
    // The same script as above, exiting 0: the check that the others fail
    // for what they do wrong, not for being scripts.
    pp::SetMetafileHelperPath(WriteScript(files_, OnePixelReply({100, 100})));
    const QString path = files_.Write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));
    const pp::Decoded d = pp::DecodeEmf(path, {});
    EXPECT_EQ(d.size, QSize(100, 100));
    EXPECT_EQ(d.image.size(), QSize(1, 1));
}

TEST_F(MetafileDecode, MissingHelperFailsCleanly) {
    pp::SetMetafileHelperPath(QStringLiteral("/nonexistent/vellamora-metafile"));
    const QString path = files_.Write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));
    EXPECT_THROW(pp::DecodeEmf(path, {}), platform::Error);
}

// ---- Isolation: the sandbox, the process group, the budget ----

// Ids of the live processes whose command line is exactly `sleep marker`
// (a process that has ended and not been reaped has an empty one).
std::vector<pid_t> Sleepers(const QString& marker) {
    std::vector<pid_t> found;
    const QByteArray wanted = QByteArray("sleep") + '\0' + marker.toLatin1() + '\0';
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (isPid && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted)
            found.push_back(pid);
    }
    return found;
}

// Whether none is left, given a moment for a killed one to end.
bool NoSleeperLeft(const QString& marker) {
    const QDeadlineTimer patience(5000);
    while (!Sleepers(marker).empty() && !patience.hasExpired()) QThread::msleep(20);
    const std::vector<pid_t> left = Sleepers(marker);
    for (pid_t pid : left) ::kill(pid, SIGKILL);
    return left.empty();
}

// A sleep long enough to outlive any decode, told apart from any other by
// its fractional part.
QString UniqueSleep() {
    static int count = 0;
    return QStringLiteral("30.%1%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++count, 3, 10, QChar('0'));
}

struct StandIn {
    const char* name;
    // MARK: a duration for sleep that marks the processes it starts; DIR: a
    // folder whose files it must not change; REPLY: a good reply.
    const char* script;
    bool shows;          // it replies well, for a 100 x 100 picture
    bool needsLandlock;  // only Landlock keeps it from writing
};

void PrintTo(const StandIn& c, std::ostream* os) { *os << c.name; }

class MetafileStandIn : public MetafileDecode, public testing::WithParamInterface<StandIn> {};

// A budget smaller than the program's, for tests that reach it.
pp::DecodeRequest WithBudget(int ms) {
    pp::DecodeRequest request;
    request.budgetMs = ms;
    return request;
}

TEST_P(MetafileStandIn, EndsWithTheCallAndChangesNoFile) {
    const StandIn& c = GetParam();
    if (c.needsLandlock && pp::LandlockAbi() < 1) GTEST_SKIP() << "the kernel has no Landlock";
    QTemporaryDir home;
    const QString dir = home.path();
    for (const char* name : {"victim", "other"}) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString marker = UniqueSleep();
    const QString reply = QString::fromStdString(OnePixelReply({100, 100}));
    pp::SetMetafileHelperPath(WriteScript(files_, QString::fromLatin1(c.script)
                                                      .replace("MARK", marker)
                                                      .replace("DIR", dir)
                                                      .replace("REPLY", reply)
                                                      .toStdString()));
    const QString path = files_.Write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));

    // Those that go on for ever are stopped at a budget lowered for the test.
    if (c.shows)
        EXPECT_EQ(pp::DecodeEmf(path, {}).size, QSize(100, 100));
    else
        EXPECT_THROW(pp::DecodeEmf(path, WithBudget(1000)), platform::Error);

    EXPECT_TRUE(NoSleeperLeft(marker));
    const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(dir).entryList(all).join(' ').toStdString(), "other victim");
    for (const char* name : {"victim", "other"}) {
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "keep") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MetafileStandIn,
    testing::Values(StandIn{"forksThenFails", "sleep MARK & exit 3", false, false},
                    StandIn{"forksThenHangs", "sleep MARK & sleep MARK", false, false},
                    StandIn{"forksThenReplies", "sleep MARK & REPLY", true, false},
                    StandIn{"forksAndDetaches", "(sleep MARK &) ; exit 3", false, false},
                    StandIn{"burnsPastTheBudget", "while :; do :; done", false, false},
                    StandIn{
                        "writesIntoTheFolder",
                        "rm -f DIR/other; mkdir DIR/sub; ln -s victim DIR/link; : > DIR/victim; "
                        "echo x >> DIR/victim; echo x > DIR/new; exit 0",
                        false, true}),
    [](const testing::TestParamInfo<StandIn>& i) { return i.param.name; });

// The sandbox itself, in a child process of its own (re-executed, so that
// no other thread of the test shares it).
struct SandboxCase {
    const char* name;
    unsigned layers;
    bool refusesFork;  // Landlock leaves fork alone; the seccomp filter does not
};

void PrintTo(const SandboxCase& c, std::ostream* os) { *os << c.name; }

class MetafileSandbox : public testing::TestWithParam<SandboxCase> {};

bool Refused(int result, const char* what) {
    if (result != -1 || (errno != EACCES && errno != EPERM)) {
        std::fprintf(stderr, "%s: not refused (%d, %s)\n", what, result, std::strerror(errno));
        return false;
    }
    return true;
}

// What a confined process tries; the number of its failures.
int Probe(const std::string& dir, bool refusesFork) {
    int failures = 0;
    const std::string victim = dir + "/victim";
    failures += !Refused(open((dir + "/new").c_str(), O_WRONLY | O_CREAT, 0600), "create");
    failures += !Refused(open(victim.c_str(), O_WRONLY | O_TRUNC), "truncate");
    failures += !Refused(open(victim.c_str(), O_RDWR), "open for writing");
    failures += !Refused(unlink(victim.c_str()), "unlink");
    failures += !Refused(rename(victim.c_str(), (dir + "/moved").c_str()), "rename");
    failures += !Refused(mkdir((dir + "/sub").c_str(), 0700), "mkdir");
    // Were it to run, /bin/false would end the child with a failure.
    char* const argv[] = {const_cast<char*>("false"), nullptr};
    failures += !Refused(execv("/bin/false", argv), "execv");
    if (refusesFork) {
        const pid_t pid = fork();
        if (pid == 0) _exit(0);
        if (pid > 0) waitpid(pid, nullptr, 0);
        failures += !Refused(pid, "fork");
    }
    // Reading, and threads, still work.
    char text[5] = {};
    const int fd = open(victim.c_str(), O_RDONLY);
    if (fd < 0 || read(fd, text, 4) != 4 || std::strcmp(text, "keep") != 0) {
        std::fprintf(stderr, "reading failed\n");
        ++failures;
    }
    bool ran = false;
    std::thread([&] { ran = true; }).join();
    failures += !ran;
    return failures;
}

TEST_P(MetafileSandbox, RefusesChangesAndProgramsButReads) {
    const SandboxCase& c = GetParam();
    if ((c.layers & pp::kLandlockLayer) && pp::LandlockAbi() < 1)
        GTEST_SKIP() << "the kernel has no Landlock";
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("victim"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const std::string path = dir.path().toStdString();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const unsigned applied = pp::ConfineToReading(c.layers);
            if (applied != c.layers) std::fprintf(stderr, "layers applied: %u\n", applied);
            _exit(applied == c.layers && Probe(path, c.refusesFork) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    QFile f(dir.filePath("victim"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep");
    const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(dir.path()).entryList(all).join(' ').toStdString(), "victim");
}

INSTANTIATE_TEST_SUITE_P(Table, MetafileSandbox,
                         testing::Values(SandboxCase{"both", pp::kAllSandboxLayers, true},
                                         SandboxCase{"landlockAlone", pp::kLandlockLayer, false},
                                         SandboxCase{"seccompAlone", pp::kSeccompLayer, true}),
                         [](const testing::TestParamInfo<SandboxCase>& i) { return i.param.name; });

// ---- The filter's list: every call outside it is refused ----

// The probes that did not go as the sandbox wants, from the stand-in's
// answer (a pixel a probe, white where it went well; the last one for the
// files it inherited).
std::string FailedProbes(const QImage& answer) {
    const auto& probes = sandboxprobes::Probes();
    std::string failed;
    for (int i = 0; i < answer.width(); ++i) {
        if (answer.pixel(i, 0) == 0xffffffffu) continue;
        failed += i < int(probes.size()) ? probes[size_t(i)].name : "an inherited file";
        failed += ' ';
    }
    return failed;
}

// A file's mode, times and extended attributes, as a text to compare.
std::string Attributes(const QString& path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (stat(name.constData(), &st) != 0) return "missing";
    char xattrs[256] = {};
    const ssize_t n = listxattr(name.constData(), xattrs, sizeof xattrs);
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ctim.tv_nsec) + " " +
           std::to_string(n);
}

TEST_F(MetafileDecode, TheStandInHelperPassesNoForbiddenCallAndInheritsNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("probe.emf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pm::Emf({100, 100}, Qt::white, Qt::red));
    }
    const std::string before = Attributes(path);
    // A file the program holds without close-on-exec, at a high number.
    const int plain = open("/dev/null", O_RDONLY);
    const int inherited = fcntl(plain, F_DUPFD, 251);
    close(plain);
    ASSERT_GE(inherited, 251);

    pp::SetMetafileHelperPath(QStringLiteral(VELLAMORA_SANDBOX_STANDIN));
    qputenv("SANDBOX_PROBE_FILE", QFile::encodeName(path));
    pp::Decoded answer;
    EXPECT_NO_THROW(answer = pp::DecodeEmf(path, {}));
    qunsetenv("SANDBOX_PROBE_FILE");
    close(inherited);
    ASSERT_EQ(answer.image.width(), int(sandboxprobes::Probes().size()) + 1);
    EXPECT_EQ(FailedProbes(answer.image), "");

    EXPECT_EQ(Attributes(path), before);
    const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(dir.path()).entryList(all).join(' ').toStdString(), "probe.emf");
}

// The filter alone, as on a kernel without Landlock: in a child process of
// its own, whose parent is the test.
TEST(MetafileFilter, RefusesEveryForbiddenCallOnItsOwn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("victim");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const std::string before = Attributes(path);
    const std::string file = path.toStdString();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const sandboxprobes::Target target = sandboxprobes::Target::For(file);
            if (pp::ConfineToReading(pp::kSeccompLayer) != pp::kSeccompLayer) _exit(2);
            int failures = 0;
            for (const sandboxprobes::Probe& p : sandboxprobes::Probes()) {
                if (sandboxprobes::AsWanted(p, target)) continue;
                std::fprintf(stderr, "not refused: %s\n", p.name);
                ++failures;
            }
            _exit(failures == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Attributes(path), before);
    const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(dir.path()).entryList(all).join(' ').toStdString(), "victim");
}

// A field of /proc/PID/status, such as "Seccomp".
QByteArray StatusField(qint64 pid, const QByteArray& name) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return QByteArray();
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed();
    return QByteArray();
}

TEST_F(MetafileDecode, TheHelperIsConfinedBeforeItReadsThePicture) {
    // The picture comes on its standard input, written only once the helper
    // is seen under its filter, waiting to read it.
    QProcess helper;
    helper.start(QStringLiteral(VELLAMORA_METAFILE_HELPER), {"emf", "0", "0", "100000"});
    ASSERT_TRUE(helper.waitForStarted());
    const QDeadlineTimer patience(10000);
    while (StatusField(helper.processId(), "Seccomp") != "2" && !patience.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(StatusField(helper.processId(), "Seccomp"), "2");  // a filter in force
    EXPECT_EQ(StatusField(helper.processId(), "NoNewPrivs"), "1");

    helper.write(pm::Emf({40, 20}, Qt::white, Qt::red));
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 0);
    EXPECT_EQ(helper.readAllStandardOutput().left(20), pp::ReplyHeader({40, 20}, {40, 20}));
}

TEST_F(MetafileDecode, MillionsOfRecordsStopAtTheBudget) {
    const QString path = files_.Write("records.emf", pm::EmfOfRectangles(1000000));
    EXPECT_THROW(pp::DecodeEmf(path, WithBudget(1000)), platform::Error);
    // The same budget lets an ordinary metafile through.
    const QString small = files_.Write("rect.emf", pm::Emf({200, 200}, Qt::white, Qt::red));
    EXPECT_EQ(pp::DecodeEmf(small, WithBudget(1000)).size, QSize(200, 200));
}

// A 100-byte placeable WMF whose frame claims 65535 x 65535 pixels.
QByteArray HugeFrameWmf() {
    QByteArray wmf = pm::Wmf({100, 100}, Qt::white, Qt::red, true);
    const qint16 bounds[4] = {-32768, -32768, 32767, 32767};  // left, top, right, bottom
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint16>(bounds[i], wmf.data() + 6 + qsizetype(2) * i);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(wmf.constData() + qsizetype(2) * i);
    qToLittleEndian<quint16>(sum, wmf.data() + 20);
    return wmf;
}

long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(MetafileDecode, AHugeFrameCostsOnlyItsBoundedDrawing) {
    const QString path = files_.Write("huge.wmf", HugeFrameWmf());
    const pp::Decoded d = pp::DecodeWmf(path, {});
    EXPECT_EQ(d.size, QSize(65535, 65535));
    EXPECT_EQ(d.image.width(), d.image.height());
    EXPECT_LE(d.image.width(), 4096);
    EXPECT_LE(d.image.sizeInBytes(), pp::kMaxMetafileRenderPixels * 4);

    // Reading the reply holds the drawing and nothing as large besides:
    // measured in a fresh process of its own. A sanitizer's allocator keeps
    // freed memory aside, so there the measure says nothing of the code.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const long before = ResidentKb();
            const qint64 drawing = pp::DecodeWmf(path, {}).image.sizeInBytes();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const qint64 extra = (qint64(usage.ru_maxrss) - before) * 1024;
            std::fprintf(stderr, "drawing %lld bytes, peak extra %lld bytes\n",
                         static_cast<long long>(drawing), static_cast<long long>(extra));
            _exit(extra <= drawing + drawing / 4 && extra <= pp::kMaxDecodedBytes ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
