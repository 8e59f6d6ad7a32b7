#include "FileListBox.h"

#include "platform/core/FileNames.h"
#include "platform/core/TextCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QPointer>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

bool SameLetter(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

// Greedy wildcard matching that returns to the last "*" on a mismatch.
bool MatchesPattern(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || SameLetter(pattern[p], name[n]))) {
            ++n;
            ++p;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

bool CaseInsensitiveLess(const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;  // "a.txt" and "A.txt" keep a fixed order
}

// Every entry of the list is drawn at the list's item height.
class ItemHeightDelegate : public QStyledItemDelegate {
public:
    explicit ItemHeightDelegate(FileListBox* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->itemHeight());
        return size;
    }

private:
    const FileListBox* list_;
};

// The entries keep the names' own bytes (see DecodeFileName); what is shown
// is the name as best it reads.
class FileNameModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant value = QStringListModel::data(index, role);
        return role == Qt::DisplayRole ? QVariant(DisplayFileName(value.toString())) : value;
    }
};

// A regular file, or a link to one.
bool IsRegularFile(const QByteArray& path) {
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// readdir() tells the type of most entries, which spares a stat() per file
// in a large folder; a link, or a file system that does not tell, is asked.
bool IsOrdinaryFile(const dirent& entry, const QByteArray& folder) {
    switch (entry.d_type) {
    case DT_REG: return true;
    case DT_LNK:
    case DT_UNKNOWN: return IsRegularFile(folder + '/' + entry.d_name);
    default: return false;
    }
}

// Where a reading's thread hands its names to the interface thread. It goes
// with the application, under a lock, so that a reading that ends while the
// program ends posts to nothing rather than to an application being destroyed.
class InterfacePost : public QObject {
public:
    using QObject::QObject;
    ~InterfacePost() override {
        const std::lock_guard<std::mutex> lock(Mutex());
        Current() = nullptr;
    }
    InterfacePost(const InterfacePost&) = delete;
    InterfacePost& operator=(const InterfacePost&) = delete;
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static InterfacePost*& Current() {
        static InterfacePost* post = nullptr;
        return post;
    }
};

// Called on the interface thread, where the post is made.
void MakeInterfacePost() {
    const std::lock_guard<std::mutex> lock(InterfacePost::Mutex());
    if (!InterfacePost::Current() && QCoreApplication::instance())
        InterfacePost::Current() = new InterfacePost(QCoreApplication::instance());
}

template <typename Call>
void PostToInterface(Call call) {
    const std::lock_guard<std::mutex> lock(InterfacePost::Mutex());
    if (InterfacePost* post = InterfacePost::Current())
        QMetaObject::invokeMethod(post, std::move(call), Qt::QueuedConnection);
}

std::atomic<FolderListing>& TheFolderListing() {
    static std::atomic<FolderListing> listing{&ListFolder};
    return listing;
}

// The readings put off, while DeferredReadings live (on the interface thread).
struct PutOffReadings {
    int holders = 0;
    std::vector<QPointer<FileListBox>> lists;
};

PutOffReadings& ThePutOffReadings() {
    static PutOffReadings readings;
    return readings;
}

QString WorkingFolder() {
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof folder) ? DecodeFileName(folder) : QString();
}

}  // namespace

bool MatchesMask(const QString& name, const QString& masks) {
    for (const QStringView mask : QStringView(masks).split(u';', Qt::SkipEmptyParts)) {
        // "*.*" is the usual way of asking for every file, dot or no dot.
        if (mask == u"*.*" || MatchesPattern(name, mask)) return true;
    }
    return false;
}

QStringList ListFolder(const QString& folder, const QString& masks) {
    // Read by bytes: a name that is not valid UTF-8 is listed too, and kept
    // so that it still names its file.
    QStringList names;
    const QByteArray path = EncodeFileName(folder);
    DIR* entries = ::opendir(path.constData());
    if (!entries) return names;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray bytes(entry->d_name);
        if (bytes.startsWith('.')) continue;
        const QString name = DecodeFileName(bytes);
        if (MatchesMask(name, masks) && IsOrdinaryFile(*entry, path)) names << name;
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end(), CaseInsensitiveLess);
    return names;
}

FolderListing ReplaceFolderListing(FolderListing listing) {
    return TheFolderListing().exchange(listing);
}

QString JoinFolder(const QString& folder, const QString& entry) {
    return folder.endsWith(u'/') ? folder + entry : folder + u'/' + entry;
}

FileListBox::FileListBox(QWidget* parent)
    : QListView(parent), directory_(WorkingFolder()), model_(new FileNameModel(this)) {
    setModel(model_);
    setItemDelegate(new ItemHeightDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);  // keeps a folder of thousands of files quick to lay out
}

bool FileListBox::event(QEvent* event) {
    // Read once: when the mask is set, else before the list is first shown,
    // else as soon as the event loop turns. A list is polished while its
    // window is still being built, before a designed list's mask is set:
    // reading then would read the folder for every file, then for the mask.
    if (!read_ && event->type() == QEvent::Show) Refresh();
    if (!read_ && event->type() == QEvent::Polish)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!read_) Refresh();
            },
            Qt::QueuedConnection);
    return QListView::event(event);
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool loads = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    const QModelIndex current = currentIndex();
    if (!loads || (event->modifiers() & ~Qt::KeypadModifier) || !current.isValid()) {
        QListView::keyPressEvent(event);
        return;
    }
    setCurrentIndex(current);  // selected, as a click selects it
    emit clicked(current);
    event->accept();
}

void FileListBox::setFileMask(const QString& mask) {
    if (mask == mask_) return;
    mask_ = mask;
    Refresh();
}

void FileListBox::setItemHeight(int height) {
    itemHeight_ = height;
    scheduleDelayedItemsLayout();
}

void FileListBox::SetDirectory(const QString& folder) {
    directory_ = folder;
    SetItemIndex(-1);
    if (read_) Refresh();
}

// One reading of the folder, shared by the list and the thread that reads.
struct FileListBox::Listing {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QStringList names;
    QElapsedTimer started;
};

FileListBox::DeferredReadings::DeferredReadings() { ++ThePutOffReadings().holders; }

FileListBox::DeferredReadings::~DeferredReadings() {
    PutOffReadings& readings = ThePutOffReadings();
    if (--readings.holders > 0) return;
    // The window is made: the lists are in the window whose show they await.
    for (const QPointer<FileListBox>& list : std::exchange(readings.lists, {})) {
        if (!list) continue;
        list->AwaitWindowShown();
        QTimer::singleShot(0, list, &FileListBox::StartReadingPutOff);
    }
}

void FileListBox::PutOffReading() {
    if (!std::exchange(putOff_, true)) ThePutOffReadings().lists.emplace_back(this);
}

void FileListBox::AwaitWindowShown() {
    if (awaitedShow_) return;
    awaitedShow_ = window();
    awaitedShow_->installEventFilter(this);
}

void FileListBox::StartReadingPutOff() {
    if (std::exchange(putOff_, false)) StartListing();
}

bool FileListBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == awaitedShow_ && event->type() == QEvent::Show) {
        awaitedShow_->removeEventFilter(this);
        awaitedShow_ = nullptr;
        StartReadingPutOff();
        if (listing_) TakeListingWithin(kListingQuickWaitMs);
    }
    return QListView::eventFilter(watched, event);
}

void FileListBox::Refresh() {
    read_ = true;
    if (ThePutOffReadings().holders > 0) {
        PutOffReading();
        return;
    }
    // Always a new reading: one already out may have begun before a save.
    StartListing();
    TakeListingWithin(kListingQuickWaitMs);
}

void FileListBox::StartListing() {
    auto listing = std::make_shared<Listing>();
    listing->started.start();
    listing_ = listing;
    const FolderListing read = TheFolderListing().load();
    MakeInterfacePost();
    const QPointer<FileListBox> list(this);
    std::thread([listing, list, read, folder = directory_, masks = mask_] {
        QStringList names = read(folder, masks);
        {
            const std::lock_guard<std::mutex> lock(listing->mutex);
            listing->names = std::move(names);
            listing->finished = true;
        }
        listing->done.notify_all();
        PostToInterface([listing, list] {
            if (list) list->TakeListing(listing);
        });
    }).detach();  // never joined: a reading that blocks is left to the system
}

bool FileListBox::TakeListingWithin(int waitMs) {
    const std::shared_ptr<Listing> listing = listing_;
    {
        std::unique_lock<std::mutex> lock(listing->mutex);
        if (!listing->done.wait_for(lock, std::chrono::milliseconds(waitMs),
                                    [&] { return listing->finished; }))
            return false;
    }
    TakeListing(listing);
    return true;
}

void FileListBox::TakeListing(const std::shared_ptr<Listing>& listing) {
    if (listing != listing_) return;  // taken already, or a newer reading is out
    listing_.reset();
    if (listing->started.elapsed() > kListingBudgetMs) return;  // abandoned: too late
    const std::lock_guard<std::mutex> lock(listing->mutex);
    ShowNames(listing->names);
}

void FileListBox::ShowNames(const QStringList& names) {
    if (names == Items()) return;  // the selection and the scrolling stay untouched
    const int index = ItemIndex();
    const QString selected = index >= 0 ? Items().at(index) : QString();
    model_->setStringList(names);
    SetItemIndex(selected.isEmpty() ? -1 : static_cast<int>(Items().indexOf(selected)));
}

void FileListBox::SetFollowing(bool following) {
    if (following == following_) return;
    following_ = following;
    delete std::exchange(watcher_, nullptr);
    delete std::exchange(poll_, nullptr);
    if (!following) return;
    // The watcher answers at once where the system tells of changes; the
    // polling covers the shares and FUSE folders where it never does.
    watcher_ = new QFileSystemWatcher(this);
    if (QtCanName(directory_)) watcher_->addPath(directory_);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FileListBox::FollowFolder);
    poll_ = new QTimer(this);
    poll_->setInterval(kFollowPollMs);
    connect(poll_, &QTimer::timeout, this, &FileListBox::FollowFolder);
    poll_->start();
    FollowFolder();
}

void FileListBox::FollowFolder() {
    // One reading at a time: a folder that blocks gets no pile of threads.
    if (listing_) return;
    StartListing();
}

QStringList FileListBox::Items() const { return model_->stringList(); }

int FileListBox::ItemIndex() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void FileListBox::SetItemIndex(int index) {
    if (index < 0 || index >= model_->rowCount()) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(model_->index(index));
}

QString FileListBox::FileName() const {
    const int index = ItemIndex();
    return index < 0 ? QString() : JoinFolder(directory_, Items().at(index));
}

QStringList FileListBox::NeighbourFileNames() const {
    const int index = ItemIndex();
    const QStringList items = Items();
    QStringList neighbours;
    if (index < 0) return neighbours;
    for (const int i : {index - 1, index + 1})
        if (i >= 0 && i < items.size()) neighbours << JoinFolder(directory_, items.at(i));
    return neighbours;
}

}  // namespace platform
