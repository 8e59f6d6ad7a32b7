// Vellamora: composes a desk screen, a maximised window with a background
// picture or colour and a free text over it, prepared in the designer.

#include "Unit1.h"
#include "Unit2.h"
#include "platform/app/Application.h"
#include "platform/app/CommandLine.h"
#include "platform/app/MessageBox.h"
#include "platform/app/WaylandPlugin.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    const QString name = QString::fromLocal8Bit(argv[0]).section('/', -1);
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const platform::CommandLine line = platform::ReadCommandLine(arguments);
    if (line.action != platform::CommandLine::Action::Run)
        return platform::AnswerCommandLine(line, name);
    if (!platform::DisplayNamed()) {
        std::fputs(qPrintable(platform::NoDisplayText(name)), stderr);
        return 1;
    }
    platform::PreferX11WhereOffered();
    platform::ExitQuietlyWithoutDisplay(name);
    if (!platform::WaylandPluginFoundWhereNeeded(name)) return 1;
    QApplication qt(argc, argv);
    platform::DisplayReached();

    platform::TApplication Application;
    Application.Initialize();
    Application.SetTitle("Vellamora- Tinvarel");
    // A folder or picture given on the command line is where the galleries
    // start, as if the program had been started there.
    const platform::StartPlace place = platform::StartPlaceFor(line.path);
    platform::EnterFolder(place.folder);
    Application.CreateForm(Form1);
    if (!place.picture.isEmpty()) Form1->Edit1->setText(place.picture);
    Application.CreateForm(Form2);
    if (place.refused) platform::ShowErrorReport(platform::RefusedPathText(line.path));
    return Application.Run();
}
