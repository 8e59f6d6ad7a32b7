// What the shell's "open" hands to the desktop: a regular file that is not a
// desktop entry, and nothing else.

#include "OpenedUrls.h"
#include "platform/winapi/ShellExecute.h"

#include "FileFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Target {
    const char* name;
    // Decides both expectations: one URL and a result above 32, or no URL and a result of 32 or
    // less.
    bool opened;
};

class ShellOpenTargetTest : public testing::Test {
protected:
    void SetUp() override {
        WriteBytes(Path("mare.jpg"), "\xFF\xD8\xFF");
        // Links are judged by what they point to, so this one is opened.
        MakeLink(Path("mare.jpg"), Path("collegamento.jpg"));
        QDir(folder_.path()).mkdir("cartella.jpg");
        // Opening a pipe for reading can block until a writer appears, so its kind has to be found
        // out without such an open.
        MakeFifo(Path("tubo.jpg"));
        MakeSocket(Path("presa.jpg"));
        MakeLink("/dev/null", Path("dispositivo.jpg"));
        // The target is never created, which leaves the link dangling.
        MakeLink(Path("sparito.jpg"), Path("rotto.jpg"));
        const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=sh -c 'touch pwned'\n";
        WriteBytes(Path("avvia.desktop"), entry);
        // Empty, so only the name can give it away, and the suffix must match in capitals too.
        WriteBytes(Path("AVVIA.DESKTOP"), "");
        // The link's own name looks like a picture; its target is the entry.
        MakeLink(Path("avvia.desktop"), Path("finta.jpg"));
        // Here the name is harmless and only the contents reveal the entry.
        WriteBytes(Path("travestita.jpg"), entry);
        // Starts with an action group instead of the main one, and must be refused as well.
        WriteBytes(Path("azione.png"), "[Desktop Action nuova]\nExec=true\n");
    }

    QString Path(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

TEST_F(ShellOpenTargetTest, OnlyARegularFileThatIsNoDesktopEntryIsHandedOver) {
    // clang-format off
    const Target targets[] = {
        {"mare.jpg",         true},
        {"collegamento.jpg", true},
        {"cartella.jpg",     false},
        {"tubo.jpg",         false},
        {"presa.jpg",        false},
        {"dispositivo.jpg",  false},
        {"rotto.jpg",        false},
        {"avvia.desktop",    false},
        {"AVVIA.DESKTOP",    false},
        {"finta.jpg",        false},
        {"travestita.jpg",   false},
        {"azione.png",       false},
    };
    // clang-format on
    for (const Target& t : targets) {
        const QByteArray file = Path(t.name).toUtf8();
        OpenedUrls desktop;
        const platform::HINSTANCE result = platform::ShellExecuteA(
            nullptr, "open", file.constData(), nullptr, nullptr, platform::SW_SHOWNORMAL);
        // Checks the desktop as well as the result, since a refusal code alone would not prove
        // that nothing was handed over.
        EXPECT_EQ(desktop.urls.size(), t.opened ? 1 : 0) << t.name;
        EXPECT_EQ(result > 32, t.opened) << t.name;
    }
}

}  // namespace
