// Vellamora: composes a desk screen, a maximised window with a background
// picture or colour and a free text over it, prepared in the designer.

#include "Unit1.h"
#include "Unit2.h"
#include "platform/Application.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    platform::TApplication Application;
    Application.Initialize();
    Application.SetTitle("Vellamora- Tinvarel");
    Application.CreateForm(Form1);
    Application.CreateForm(Form2);
    return Application.Run();
}
