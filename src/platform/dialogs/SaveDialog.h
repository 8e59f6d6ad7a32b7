#pragma once
// The save-file dialog, with a filter written as "label|pattern|..." pairs
// whose first entry is selected when the dialog opens. It never asks before
// naming an existing file: the caller decides what is replaced.

#include <QString>
#include <functional>

class QWidget;

namespace platform {

class SaveDialog {
public:
    explicit SaveDialog(const QString& filter) : filter_(filter) {}

    // True when the user chose a name; FileName() then holds its full path.
    bool Execute(QWidget* owner);
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    QString Filter() const { return filter_; }

    // When set, answers the dialog instead of the user (tests).
    static std::function<bool(SaveDialog&)> answer;

private:
    QString filter_;
    QString fileName_;
};

}  // namespace platform
