// How the galleries fare in a working folder of 10,000 files: reading and
// sorting the folder, a gallery's creation and refresh, the file name of the
// selection, and painting the page scrolled to the end.

#include "platform/components/FileListBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kFiles = 10000;

// 5,000 texts, 3,000 pictures, 1,900 other files and 100 hidden texts, with
// names in mixed case so that sorting has work to do.
QString MakeFolder(QTemporaryDir& folder) {
    const char* kinds[] = {"txt", "TXT", "eti", "jpg", "png", "bmp", "doc"};
    const int counts[] = {3000, 1000, 1000, 1500, 1000, 500, 1900};
    int made = 0;
    for (int kind = 0; kind < 7; ++kind) {
        for (int i = 0; i < counts[kind]; ++i, ++made) {
            const QString name = QString("%1%2-%3.%4")
                                     .arg(QChar(made % 2 ? 'A' + made % 26 : 'a' + made % 26))
                                     .arg(made * 7919 % kFiles)
                                     .arg(i)
                                     .arg(kinds[kind]);
            QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
        }
    }
    for (int i = 0; i < kFiles - made; ++i)
        QFile(folder.filePath(QString(".nascosto-%1.txt").arg(i))).open(QIODevice::WriteOnly);
    return folder.path();
}

const QString& Folder() {
    static QTemporaryDir folder;
    static const QString kPath = MakeFolder(folder);
    return kPath;
}

// A gallery made as the designer makes it: in the working folder, then masked.
std::unique_ptr<platform::FileListBox> MakeGallery(const QString& mask) {
    const QString saved = QDir::currentPath();
    QDir::setCurrent(Folder());
    auto gallery = std::make_unique<platform::FileListBox>();
    gallery->setFileMask(mask);
    gallery->setItemHeight(13);
    gallery->resize(281, 321);
    QDir::setCurrent(saved);
    return gallery;
}

void BM_ListFolder(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::ListFolder(Folder(), "*.txt;*.eti"));
    state.counters["entries"] = platform::ListFolder(Folder(), "*.txt;*.eti").size();
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

void BM_CreateGallery(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MakeGallery("*.jpg;*.bmp;*.png"));
}
BENCHMARK(BM_CreateGallery)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterSave(benchmark::State& state) {
    auto gallery = MakeGallery("*.txt;*.eti");
    gallery->SetItemIndex(2500);
    for (auto _ : state) gallery->Refresh();
}
BENCHMARK(BM_RefreshAfterSave)->Unit(benchmark::kMillisecond);

void BM_FileNameOfTheLastEntry(benchmark::State& state) {
    auto gallery = MakeGallery("*.txt;*.eti");
    gallery->SetItemIndex(gallery->Items().size() - 1);
    for (auto _ : state) benchmark::DoNotOptimize(gallery->FileName());
}
BENCHMARK(BM_FileNameOfTheLastEntry)->Unit(benchmark::kMicrosecond);

void BM_PaintScrolledToTheEnd(benchmark::State& state) {
    auto gallery = MakeGallery("*.txt;*.eti");
    gallery->show();
    gallery->scrollToBottom();
    for (auto _ : state) benchmark::DoNotOptimize(gallery->grab());
}
BENCHMARK(BM_PaintScrolledToTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace
