#include "Memo.h"

#include "FileDrop.h"
#include "platform/files/TextFile.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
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

bool Memo::Fits(const QString& inserted) const {
    const qint64 after = SavedSize(document()->toRawText()) -
                         SavedSize(textCursor().selectedText()) + SavedSize(inserted);
    return after <= kMaxTextFileBytes;
}

namespace {

// What a key typed into the box inserts: a line break for Enter, its text
// when that is printable; nothing for the keys that move, delete or
// command (their text, if any, is a control character).
QString TypedText(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return QStringLiteral("\n");
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint() ? text : QString();
}

}  // namespace

void Memo::keyPressEvent(QKeyEvent* event) {
    // Typing past the bound is refused as a paste is: the key does nothing.
    const QString typed = TypedText(*event);
    if (!typed.isEmpty() && !isReadOnly() && !Fits(typed)) {
        event->accept();
        return;
    }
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

void Memo::inputMethodEvent(QInputMethodEvent* event) {
    // An input method's text is typed text: past the bound it is dropped,
    // and what it is still composing stays shown.
    if (!event->commitString().isEmpty() && !Fits(event->commitString())) {
        QInputMethodEvent composing(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&composing);
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (source->hasText() && !Fits(source->text())) return;
    QPlainTextEdit::insertFromMimeData(source);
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
