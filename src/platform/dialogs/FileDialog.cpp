#include "FileDialog.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>

namespace platform {

namespace {

enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, ColumnCount };

// How many of the opening folder's entries are measured for its columns.
constexpr int kMeasuredEntries = 500;
// Room for a name of some length, even in a folder of short names.
constexpr int kNameCharacters = 24;

QString ListedPattern(const QString& pattern) {
    const bool bareExtension =
        pattern.startsWith('.') && !pattern.contains('*') && !pattern.contains('?');
    return bareExtension ? '*' + pattern : pattern;
}

QString SizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes); }
QString DateText(const QDateTime& time) { return QLocale().toString(time, QLocale::ShortFormat); }

// Qt's file model writes sizes and dates in the system's locale, whatever the
// language of the dialogs; these two columns are written again in the
// default locale, the one the dialogs speak.
class LocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == SizeColumn && !files->isDir(source))
            return SizeText(files->size(source));
        if (index.column() == DateColumn) return DateText(files->lastModified(source));
        return QIdentityProxyModel::data(index, role);
    }
};

// What the detail view shows of an entry in a column, as LocaleColumns and
// Qt's file model write it.
QString CellText(const QFileInfo& entry, int column, const QAbstractFileIconProvider& types) {
    switch (column) {
    case NameColumn: return entry.fileName();
    case SizeColumn: return entry.isDir() ? QString() : SizeText(entry.size());
    case TypeColumn: return types.type(entry);
    default: return DateText(entry.lastModified());
    }
}

// The width the detail view needs to show its titles and the entries whole.
int DetailWidth(const QTreeView& tree, const QFileInfoList& entries) {
    const QFontMetrics metrics(tree.font());
    const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
    const int icon =
        tree.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree) + 2 * margin;
    QFileIconProvider types;
    const QHeaderView& header = *tree.header();
    int width = 2 * tree.frameWidth() + tree.verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < ColumnCount; ++column) {
        if (header.isSectionHidden(column)) continue;
        int cells = 0;
        for (const QFileInfo& entry : entries)
            cells = std::max(cells, metrics.horizontalAdvance(CellText(entry, column, types)));
        cells += 2 * margin;
        if (column == NameColumn)
            cells = std::max(cells, kNameCharacters * metrics.averageCharWidth()) + icon;
        width += std::max(header.sectionSizeHint(column), cells);
    }
    return width;
}

// The sizes, types and dates as wide as their contents, the names the rest.
void FollowContents(QHeaderView& header) {
    header.setStretchLastSection(false);
    header.setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int column = SizeColumn; column < ColumnCount; ++column)
        header.setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

// At the first show, once the dialog's parts have their sizes and before the
// dialog is placed: the places list widens to its entries and the dialog to
// the columns of the folder it opens on. The sizes, types and dates then
// follow their contents and the names take the rest, so they stay whole in
// any folder as far as the width allows.
class OpeningSize : public QObject {
public:
    OpeningSize(QFileDialog& dialog, const QFileSystemModel& files)
        : QObject(&dialog), dialog_(dialog), files_(files) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            dialog_.removeEventFilter(this);
            Fit();
        }
        return false;
    }

private:
    void Fit() {
        auto* tree = dialog_.findChild<QTreeView*>("treeView");
        auto* places = dialog_.findChild<QListView*>("sidebar");
        auto* splitter = dialog_.findChild<QSplitter*>("splitter");
        if (!tree || !places || !splitter) return;  // not the layout this was made for
        FollowContents(*tree->header());
        const int placesWidth =
            std::max(places->width(), places->sizeHintForColumn(0) + 2 * places->frameWidth());
        const int treeWidth = std::max(tree->width(), DetailWidth(*tree, OpeningEntries()));
        const int available = dialog_.screen()->availableGeometry().width();
        const int grown = placesWidth + treeWidth - places->width() - tree->width();
        dialog_.resize(std::min(available, dialog_.width() + grown), dialog_.height());
        splitter->setSizes(
            {placesWidth, splitter->width() - placesWidth - splitter->handleWidth()});
    }

    QFileInfoList OpeningEntries() const {
        QDir folder(dialog_.directory());
        folder.setNameFilters(files_.nameFilters());
        folder.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
        return folder.entryInfoList().mid(0, kMeasuredEntries);
    }

    QFileDialog& dialog_;
    const QFileSystemModel& files_;
};

}  // namespace

QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        std::transform(patterns.begin(), patterns.end(), patterns.begin(), ListedPattern);
        filters << QString("%1 (%2)").arg(parts[i], patterns.join(' '));
    }
    return filters;
}

bool RunFileDialog(QFileDialog& dialog, const QString& filter, QString& fileName) {
    // The combo shows the labels alone, as given: "*.jpg", ".txt".
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(NameFilters(filter));
    if (auto* files = dialog.findChild<QFileSystemModel*>()) {
        auto* columns = new LocaleColumns(&dialog);
        dialog.setProxyModel(columns);
        new OpeningSize(dialog, *files);
    }
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}

void KeepNoDialogState() {
    // Under /dev/null no folder can be made: reading finds nothing, and
    // writing fails quietly before it creates anything.
    const QString nowhere = "/dev/null/settings";
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

}  // namespace platform
