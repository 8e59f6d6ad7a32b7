// The smallest Qt Widgets program whose first window is what the program's
// is, a message box with a title, five lines of text and one button: the
// baseline of the start benchmark (scripts/bench-start). Nothing else is
// made before the box shows.
//
// Usage: vellamora_qthello TITLE

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::NoIcon, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(),
                    QStringLiteral("Uno\r\nDue\r\nTre\r\nQuattro\r\nCinque"), QMessageBox::Ok);
    return box.exec();
}
