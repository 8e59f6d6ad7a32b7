#pragma once
// The application object: title, the forms it owns, the message loop and the
// report of an error that escapes a handler.

#include <QObject>
#include <QString>
#include <QWidget>
#include <exception>
#include <vector>

namespace platform {

class TApplication : public QObject {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    void SetTitle(const QString& title);
    QString Title() const { return title_; }

    // The first form created becomes the main form: closing it ends the program.
    template <class Form>
    void CreateForm(Form*& instance) {
        instance = new Form();
        Adopt(instance);
    }
    QWidget* MainForm() const { return mainForm_; }

    // Shows the main form, runs the loop until the program ends, then tears down.
    int Run();
    void ShowMainForm();
    // Whether ShowMainForm (and so Run) shows it: not for a program that
    // starts hidden.
    void SetShowMainForm(bool show) { showMainForm_ = show; }
    void Terminate();
    void DestroyForms();

    // Runs a handler; an error that escapes it reaches the default error report
    // and the program goes on.
    template <class Handler>
    void Guard(Handler&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            HandleException(error);
        }
    }
    void HandleException(const std::exception& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Adopt(QWidget* form);

    QString title_;
    std::vector<QWidget*> forms_;
    QWidget* mainForm_ = nullptr;
    bool showMainForm_ = true;
};

// The program's single application object, as the units reach it.
extern TApplication* Application;

}  // namespace platform
