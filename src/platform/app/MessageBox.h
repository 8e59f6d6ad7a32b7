#pragma once
// The program's two message boxes: the plain message (no icon, one "OK") and
// the default error report (error icon).

#include <QString>
#include <functional>

namespace platform {

enum class MessageKind { Message, ErrorReport };

// Shows a modal message, its frame centred on the screen's work area and wide
// enough for the window manager to show its whole caption (the title).
void ShowMessage(const QString& text);
// Shows the error report; the text is the message as the report words it.
void ShowErrorReport(const QString& message);
// The error report appends a full stop when the message's last character
// sorts above ".".
QString ErrorReportText(const QString& message);

// When set, messages go here instead of a modal box (tests answer them).
extern std::function<void(MessageKind, const QString& text)> messageSeam;

}  // namespace platform
