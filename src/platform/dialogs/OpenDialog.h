#pragma once
// The open-file dialog, with a filter written as "label|pattern|..." pairs
// whose first entry is selected when the dialog opens.

#include <QString>
#include <functional>

class QWidget;

namespace platform {

class OpenDialog {
public:
    explicit OpenDialog(const QString& filter) : filter_(filter) {}

    // True when the user chose a file; FileName() then holds its full path.
    bool Execute(QWidget* owner);
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    QString Filter() const { return filter_; }

    // When set, answers the dialog instead of the user (tests).
    static std::function<bool(OpenDialog&)> answer;

private:
    QString filter_;
    QString fileName_;
};

}  // namespace platform
