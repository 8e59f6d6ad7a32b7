#pragma once
// The program started in a working folder of the test's own making, as the
// galleries list the working folder of start-up.

#include "AppFixture.h"
#include "platform/dialogs/SaveDialog.h"

#include "FileFixtures.h"

#include <QDir>
#include <QStringList>

class GalleryFixture : public AppFixture {
protected:
    // Files the working folder holds before the program starts.
    virtual void MakeFiles() {}

    void SetUp() override {
        savedFolder_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        MakeFiles();
        AppFixture::SetUp();
        messages_.clear();  // the credits notice of start-up
    }

    void TearDown() override {
        AppFixture::TearDown();
        QDir::setCurrent(savedFolder_);
    }

    QString Path(const QString& name) const { return QDir(Folder()).filePath(name); }
    // As the program sees it: the working folder with links resolved.
    QString Folder() const { return QDir(folder_.path()).canonicalPath(); }

    QStringList Errors() const {
        QStringList errors;
        for (const ShownMessage& message : messages_)
            if (message.kind == platform::MessageKind::ErrorReport) errors << message.text;
        return errors;
    }

private:
    QString savedFolder_;
};
