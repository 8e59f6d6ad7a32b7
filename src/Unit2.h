#pragma once
// The desk screen: the maximised window that shows the picture and the text.

#include "platform/app/StartComposition.h"
#include "platform/app/TopLevelWindow.h"
#include "ui_Unit2.h"

#include <QWidget>

class TForm2 : public QWidget, public Ui::TForm2 {
    Q_OBJECT

public:
    TForm2();
    ~TForm2() override;

    // The outer size, as composition places the text by it.
    int Width() const;
    int Height() const;

    // The monitor every composition shows on, by its output name or number,
    // and whether it starts full screen; false when the monitor is not there.
    bool ChooseScreen(const std::optional<platform::ScreenChoice>& screen, bool fullScreen);
    // Maximised (or full screen) on the chosen monitor, or beside the
    // designer when none is chosen or it is not there.
    void ShowOnItsMonitor(const QWidget* designer);

public slots:
    void Chiudi1Click();
    void Esci1Click();
    void Esci2Click();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape closes the desk screen as "Chiudi" does; F11 switches it between
    // maximised and full screen.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SwitchFullScreen();

    QString chosenScreen_;  // an output's name; empty: the designer's monitor
    bool fullScreen_ = false;
    platform::MonitorKeeper keeper_{this};
};

extern TForm2* Form2;
