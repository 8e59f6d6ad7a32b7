// Vellamora: composes a desk screen, a maximised window with a background
// picture or colour and a free text over it, prepared in the designer.

#include "Unit1.h"
#include "Unit2.h"
#include "platform/app/Application.h"
#include "platform/app/CommandLine.h"
#include "platform/app/MessageBox.h"
#include "platform/app/StartUp.h"
#include "platform/desktop/SessionSignals.h"
#include "platform/desktop/SingleInstance.h"

#include <QDir>

int main(int argc, char* argv[]) {
    const QString name = platform::ProgramName(argv[0]);
    const QStringList arguments = platform::CommandLineArguments(argc, argv);
    const platform::CommandLine line = platform::ReadCommandLine(arguments);
    if (line.action != platform::CommandLine::Action::Run)
        return platform::AnswerCommandLine(line, name);
    if (!platform::DisplayNamed()) return platform::ReportNoDisplay(name);
    const auto qt = platform::MakeQtApplication(argc, argv, name);
    if (!qt) return 1;
    // One program per user and display: a later start hands its line over.
    platform::SingleInstance instance;
    if (const auto status = instance.EndIfRunning(arguments, name)) return *status;
    platform::EndThroughLoopOnSignals();

    platform::TApplication Application;
    Application.Initialize();
    Application.SetTitle("Vellamora- Tinvarel");
    // A file named by a composition option is where the program was started.
    StartCommandLine = {line.desk, QDir::currentPath()};
    // A folder or picture given on the command line is where the galleries
    // start, as if the program had been started there.
    const platform::StartPlace place = platform::EnterStartPlace(line.path);
    Application.CreateForm(Form1);
    if (!place.picture.isEmpty()) Form1->Edit1->setText(place.picture);
    Application.CreateForm(Form2);
    Form1->ApplyStartChoices();
    QObject::connect(&instance, &platform::SingleInstance::commandLineHandedOver,
                     TakeHandedOverLine);
    instance.StartDelivering();
    // A program that starts composed may run unattended: no box waits there.
    if (place.refused && Form1->StartsComposed()) platform::ReportStartProblem(place.refusal);
    if (place.refused && !Form1->StartsComposed()) platform::ShowErrorReport(place.refusal);
    return Application.Run();
}
