#pragma once
// Starts the program as its entry does, on the offscreen platform, with the
// message boxes and the dialogs answered by the test instead of a person.

#include "Unit1.h"
#include "Unit2.h"
#include "platform/app/Application.h"
#include "platform/app/MessageBox.h"
#include "platform/app/StartComposition.h"
#include "platform/dialogs/ColorDialog.h"
#include "platform/dialogs/FontDialog.h"
#include "platform/dialogs/OpenDialog.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

struct ShownMessage {
    platform::MessageKind kind;
    QString text;
    int visibleWindows;  // top-level windows visible when the message came
};

inline int VisibleTopLevelWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow()) ++count;
    return count;
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::messageSeam = [this](platform::MessageKind kind, const QString& text) {
            messages_.push_back({kind, text, VisibleTopLevelWindows()});
        };
        StartProgram();
    }

    void TearDown() override {
        app_.reset();  // the hooks are put back after every test (TestHooks.h)
        StartCommandLine = {};
    }

    void StartProgram() {
        app_ = std::make_unique<platform::TApplication>();
        app_->Initialize();
        app_->SetTitle("Vellamora- Tinvarel");
        app_->CreateForm(Form1);
        app_->CreateForm(Form2);
        Form1->ApplyStartChoices();
        app_->ShowMainForm();
    }

    // A picture file of one colour, made in the test's own folder.
    QString MakePicture(const QString& name, QSize size, QColor color) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QString path = folder_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QImage DeskScreen() const { return Form2->grab().toImage(); }

    std::unique_ptr<platform::TApplication> app_;
    std::vector<ShownMessage> messages_;
    QTemporaryDir folder_;
};

// The program started with composition options on its command line; the
// lines said about the values not taken are kept in problems_.
class StartedWithOptions : public AppFixture {
protected:
    void SetUp() override {
        platform::startProblemSeam = [this](const QString& line) { problems_ << line; };
    }
    void Start(const platform::DeskValues& desk) {
        StartCommandLine = {desk, folder_.path()};
        AppFixture::SetUp();
    }
    QStringList problems_;
};
