#pragma once
// The desk screen: the maximised window that shows the picture and the text.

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

public slots:
    void Chiudi1Click();
    void Esci1Click();
    void Esci2Click();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape closes the desk screen as "Chiudi" does; F11 switches it between
    // maximised and full screen.
    void keyPressEvent(QKeyEvent* event) override;
};

extern TForm2* Form2;
