#include "Memo.h"

#include "FileDrop.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QTextDocument>

namespace platform {

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

QString Memo::text() const {
    // The raw text, as the plain text would turn non-breaking spaces and line
    // separators into blanks and line breaks; paragraphs end in U+2029.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return text;
}

void Memo::setText(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(lines);
}

void Memo::keyPressEvent(QKeyEvent* event) {
    // Shift+Enter would insert a line separator (U+2028), which is no line
    // break in the program's texts, and Ctrl+Enter nothing at all: every
    // typed Enter starts a new line.
    constexpr Qt::KeyboardModifiers kDropped = Qt::ShiftModifier | Qt::ControlModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & kDropped)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~kDropped, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// A text file is loaded, a dragged text is inserted as in any text box, and
// any other file is left to the window.
void Memo::dragEnterEvent(QDragEnterEvent* event) {
    if (DropsTextFile(event->mimeData()))
        event->acceptProposedAction();
    else if (!DroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void Memo::dragMoveEvent(QDragMoveEvent* event) {
    if (DropsTextFile(event->mimeData()))
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void Memo::dropEvent(QDropEvent* event) {
    if (!DropsTextFile(event->mimeData())) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    emit textFileDropped(DroppedFile(event->mimeData()));
}

}  // namespace platform
