#pragma once
// The program as main() builds it, started in a working folder of the test's
// own making (the galleries list the working folder of start-up). Messages
// are collected instead of shown; the dialogs are answered by the test.

#include "Unit1.h"
#include "Unit2.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/OpenDialog.h"
#include "platform/SaveDialog.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class GalleryFixture : public testing::Test {
protected:
    // Files the working folder holds before the program starts.
    virtual void MakeFiles() {}

    void SetUp() override {
        savedFolder_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        MakeFiles();
        platform::messageSeam = [this](platform::MessageKind kind, const QString& text) {
            (kind == platform::MessageKind::ErrorReport ? errors_ : messages_) << text;
        };
        application_ = std::make_unique<platform::TApplication>();
        application_->Initialize();
        application_->SetTitle("Vellamora- Tinvarel");
        application_->CreateForm(Form1);
        application_->CreateForm(Form2);
        messages_.clear();  // the credits notice of start-up
    }

    void TearDown() override {
        application_.reset();
        Form1 = nullptr;
        Form2 = nullptr;
        platform::messageSeam = nullptr;
        platform::OpenDialog::answer = nullptr;
        platform::SaveDialog::answer = nullptr;
        QDir::setCurrent(savedFolder_);
    }

    QString Path(const QString& name) const { return QDir(Folder()).filePath(name); }
    // As the program sees it: the working folder with links resolved.
    QString Folder() const { return QDir(folder_.path()).canonicalPath(); }

    QStringList messages_;
    QStringList errors_;

private:
    QTemporaryDir folder_;
    QString savedFolder_;
    std::unique_ptr<platform::TApplication> application_;
};
