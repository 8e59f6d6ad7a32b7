#pragma once
// The multi-line text box. Its text has CR LF line breaks, as the program's
// texts do; inside, the editor keeps one line per paragraph.

#include <QPlainTextEdit>

namespace platform {

class Memo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit Memo(QWidget* parent = nullptr);

    // The lines joined by CR LF; a trailing break only if the text has one.
    QString text() const;
    void setText(const QString& text);

signals:
    // A text file was dropped on the box; other files go to its window.
    void textFileDropped(const QString& path);

protected:
    // Text typed, pasted or dragged in that would make the text longer than
    // a text file may be (kMaxTextFileBytes, as the text would be saved) is
    // refused, as a file that long is: the box keeps what it had. Within the
    // bound the box takes everything, and deleting or moving always works.
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Whether `inserted`, in place of the selection, keeps the text within
    // the bound.
    bool Fits(const QString& inserted) const;
};

}  // namespace platform
