// A stand-in for a file manager in the end-to-end tests: a small window that,
// when pressed, starts dragging the files named on its command line, with
// their URLs and their paths as text, as file managers offer them.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QStringList paths) : paths_(std::move(paths)) {
        setWindowTitle("drag-source");
        resize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths_) urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        data->setText(paths_.join('\n'));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QStringList paths_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    DragSource source(QApplication::arguments().mid(1));
    source.move(0, 0);
    source.show();
    return app.exec();
}
