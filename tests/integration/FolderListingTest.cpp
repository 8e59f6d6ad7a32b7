// How the galleries read their folder: a folder that blocks never stops the
// designer, a slow one fills the list when its names come, and a list that
// follows its folder shows what is added, removed and renamed.

#include "Eventually.h"
#include "GalleryFixture.h"
#include "platform/components/FileListBox.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A folder whose reading waits until the test lets it go, as a share that
// hangs does; then it reads the real folder.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> readings{0};

    void Open() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

Gate& TheGate() {
    static Gate gate;
    return gate;
}

QStringList BlockedListing(const QString& folder, const QString& masks) {
    Gate& gate = TheGate();
    ++gate.readings;
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.opened.wait(lock, [&] { return gate.open; });
    lock.unlock();
    return platform::ListFolder(folder, masks);
}

// A folder that takes longer than a refresh waits, well within the budget.
QStringList SlowListing(const QString& folder, const QString& masks) {
    std::this_thread::sleep_for(std::chrono::milliseconds(platform::kListingQuickWaitMs + 400));
    return platform::ListFolder(folder, masks);
}

// A folder whose changes reach no watcher (as on FUSE or NFS): the listing
// changes while the folder on disk does not.
std::atomic<bool> unseenFileAdded{false};
QStringList UnwatchedListing(const QString& folder, const QString& masks) {
    QStringList names = platform::ListFolder(folder, masks);
    if (unseenFileAdded) names << "z-remoto.txt";
    return names;
}

std::atomic<int> countedReadings{0};
QStringList CountedListing(const QString& folder, const QString& masks) {
    ++countedReadings;
    return platform::ListFolder(folder, masks);
}

// The program started in a folder of its own, the readings of its galleries
// counted, and how many had started when the credits notice came.
class StartReadingsTest : public AppFixture {
protected:
    void SetUp() override {
        saved_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        WriteBytes(QDir(folder_.path()).filePath("b.txt"), "b");
        WriteBytes(QDir(folder_.path()).filePath("mare.png"), "p");
        countedReadings = 0;
        platform::ReplaceFolderListing(&CountedListing);
        platform::messageSeam = [this](platform::MessageKind, const QString&) {
            readingsAtNotice_ = countedReadings;
        };
        StartProgram();
    }
    void TearDown() override {
        AppFixture::TearDown();
        platform::ReplaceFolderListing(&platform::ListFolder);
        QDir::setCurrent(saved_);
    }

    QString saved_;
    int readingsAtNotice_ = -1;
};

TEST_F(StartReadingsTest, NoFolderIsReadBeforeTheCreditsNoticeAndBothBeforeTheDesigner) {
    EXPECT_EQ(readingsAtNotice_, 0);
    // The designer is shown (StartProgram): its show took both galleries' names.
    EXPECT_EQ(countedReadings, 2);
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList({"b.txt"}));
    EXPECT_EQ(Form1->FileListBox2->Items(), QStringList({"mare.png"}));
    // The readings put off are not made again when the loop runs.
    QTest::qWait(50);
    EXPECT_EQ(countedReadings, 2);
}

class FolderListingTest : public GalleryFixture {
protected:
    void MakeFiles() override {
        WriteBytes(Path("b.txt"), "b");
        WriteBytes(Path("A.eti"), "a");
        WriteBytes(Path("c.TXT"), "c");
        WriteBytes(Path("mare.png"), "p");
    }

    void TearDown() override {
        TheGate().Open();  // no reading is left waiting on the test
        GalleryFixture::TearDown();
        platform::ReplaceFolderListing(&platform::ListFolder);
    }

    QString Selected(const platform::FileListBox* list) const {
        const int index = list->ItemIndex();
        return index < 0 ? QString() : list->Items().at(index);
    }
};

class BlockedFolderTest : public FolderListingTest {
protected:
    void MakeFiles() override {
        FolderListingTest::MakeFiles();
        {
            const std::lock_guard<std::mutex> lock(TheGate().mutex);
            TheGate().open = false;
        }
        TheGate().readings = 0;
        platform::ReplaceFolderListing(&BlockedListing);
    }
};

TEST_F(BlockedFolderTest, TheDesignerAnswersAndTheLateNamesAreLeftOut) {
    // The designer came up although both readings are still blocked.
    EXPECT_GE(TheGate().readings, 2);
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_TRUE(Form1->FileListBox1->Items().isEmpty());
    EXPECT_TRUE(Form1->FileListBox2->Items().isEmpty());
    // It answers meanwhile: events are handled and a composition shows.
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }));
    Form1->BitBtn1->click();
    EXPECT_TRUE(Form2->isVisible());

    // Names that come after the budget are abandoned: the lists stay as they were.
    QTest::qWait(platform::kListingBudgetMs + 200);
    TheGate().Open();
    QTest::qWait(300);
    EXPECT_TRUE(Form1->FileListBox1->Items().isEmpty());
    EXPECT_TRUE(Form1->FileListBox2->Items().isEmpty());

    // A later refresh reads again.
    Form1->FileListBox1->Refresh();
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList({"A.eti", "b.txt", "c.TXT"}));
}

class SlowFolderTest : public FolderListingTest {
protected:
    void MakeFiles() override {
        FolderListingTest::MakeFiles();
        platform::ReplaceFolderListing(&SlowListing);
    }
};

TEST_F(SlowFolderTest, TheNamesFillTheListWhenTheyCome) {
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Eventually([&] { return Form1->FileListBox1->Items(); },
                         QStringList({"A.eti", "b.txt", "c.TXT"})),
              QStringList({"A.eti", "b.txt", "c.TXT"}));
    EXPECT_EQ(Eventually([&] { return Form1->FileListBox2->Items(); }, QStringList({"mare.png"})),
              QStringList({"mare.png"}));

    // A refresh leaves the list as it is until the new names come, then keeps
    // the selection.
    Form1->FileListBox1->SetItemIndex(1);
    WriteBytes(Path("d.txt"), "d");
    Form1->FileListBox1->Refresh();
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList({"A.eti", "b.txt", "c.TXT"}));
    EXPECT_EQ(Eventually([&] { return Form1->FileListBox1->Items(); },
                         QStringList({"A.eti", "b.txt", "c.TXT", "d.txt"})),
              QStringList({"A.eti", "b.txt", "c.TXT", "d.txt"}));
    EXPECT_EQ(Selected(Form1->FileListBox1), "b.txt");
}

// The readings of the folder, by the masks they were asked for.
std::mutex readingsMutex;
std::map<std::string, int> readingsByMasks;

QStringList ListingCountedByMasks(const QString& folder, const QString& masks) {
    {
        const std::lock_guard<std::mutex> lock(readingsMutex);
        ++readingsByMasks[masks.toStdString()];
    }
    return platform::ListFolder(folder, masks);
}

class CountedFolderTest : public FolderListingTest {
protected:
    void MakeFiles() override {
        FolderListingTest::MakeFiles();
        {
            const std::lock_guard<std::mutex> lock(readingsMutex);
            readingsByMasks.clear();
        }
        platform::ReplaceFolderListing(&ListingCountedByMasks);
    }
    std::map<std::string, int> Readings() {
        const std::lock_guard<std::mutex> lock(readingsMutex);
        return readingsByMasks;
    }
};

// A start reads each gallery's folder once, with its own masks, and the
// designer shown and composed reads it no more.
TEST_F(CountedFolderTest, AStartReadsEachFolderOnce) {
    EXPECT_EQ(Eventually([&] { return Form1->FileListBox2->Items(); }, QStringList({"mare.png"})),
              QStringList({"mare.png"}));
    Form1->BitBtn1->click();
    QTest::qWait(300);  // any reading queued meanwhile is done
    const std::map<std::string, int> once = {{"*.txt;*.eti", 1}, {"*.jpg;*.bmp;*.png", 1}};
    EXPECT_EQ(Readings(), once);
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList({"A.eti", "b.txt", "c.TXT"}));

    // A refresh reads that gallery's folder again, and only it.
    Form1->FileListBox1->Refresh();
    EXPECT_EQ(Readings().at("*.txt;*.eti"), 2);
    EXPECT_EQ(Readings().at("*.jpg;*.bmp;*.png"), 1);
}

TEST_F(FolderListingTest, AListThatDoesNotFollowIsReadOnlyWhenAsked) {
    EXPECT_FALSE(Form1->FileListBox1->Following());
    WriteBytes(Path("d.txt"), "d");
    QTest::qWait(platform::kFollowPollMs + 500);
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList({"A.eti", "b.txt", "c.TXT"}));
}

TEST_F(FolderListingTest, AFollowingListShowsAddedRemovedAndRenamedFiles) {
    platform::FileListBox* list = Form1->FileListBox1;
    list->SetFollowing(true);
    list->SetItemIndex(1);
    ASSERT_EQ(Selected(list), "b.txt");

    struct Step {
        const char* what;
        std::function<void()> change;
        QStringList listed;
        QString selected;
    };
    const Step steps[] = {
        {"added",
         [&] { WriteBytes(Path("d.txt"), "d"); },
         {"A.eti", "b.txt", "c.TXT", "d.txt"},
         "b.txt"},
        {"removed", [&] { QFile::remove(Path("A.eti")); }, {"b.txt", "c.TXT", "d.txt"}, "b.txt"},
        {"another renamed",
         [&] { QFile::rename(Path("c.TXT"), Path("e.eti")); },
         {"b.txt", "d.txt", "e.eti"},
         "b.txt"},
        {"a picture added",
         [&] { WriteBytes(Path("f.png"), "p"); },
         {"b.txt", "d.txt", "e.eti"},
         "b.txt"},
        {"the selected renamed",
         [&] { QFile::rename(Path("b.txt"), Path("g.txt")); },
         {"d.txt", "e.eti", "g.txt"},
         ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(Eventually([&] { return list->Items(); }, step.listed), step.listed);
        EXPECT_EQ(Selected(list), step.selected);
    }
    // The other gallery was not asked to follow.
    EXPECT_EQ(Form1->FileListBox2->Items(), QStringList({"mare.png"}));

    list->SetFollowing(false);
    WriteBytes(Path("h.txt"), "h");
    QTest::qWait(platform::kFollowPollMs + 500);
    EXPECT_FALSE(list->Items().contains("h.txt"));
}

class UnwatchedFolderTest : public FolderListingTest {
protected:
    void MakeFiles() override {
        FolderListingTest::MakeFiles();
        unseenFileAdded = false;
        platform::ReplaceFolderListing(&UnwatchedListing);
    }
};

TEST_F(UnwatchedFolderTest, AChangeNoWatcherSeesShowsByPolling) {
    platform::FileListBox* list = Form1->FileListBox1;
    list->SetFollowing(true);
    list->SetItemIndex(2);
    QTest::qWait(300);  // the reading that following starts with is done
    EXPECT_EQ(list->Items(), QStringList({"A.eti", "b.txt", "c.TXT"}));
    unseenFileAdded = true;
    EXPECT_EQ(Eventually([&] { return list->Items(); },
                         QStringList({"A.eti", "b.txt", "c.TXT", "z-remoto.txt"}),
                         platform::kFollowPollMs * 2),
              QStringList({"A.eti", "b.txt", "c.TXT", "z-remoto.txt"}));
    EXPECT_EQ(Selected(list), "c.TXT");
}

}  // namespace
