/*
 * Runs the desktop program: it sets the application's name and icon, shows the main form and
 * enters Qt's event loop.
 */
#include <QApplication>

#include "app/Form1.h"
#include "app/FormControls.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrum"));
    QApplication::setWindowIcon(kestrum::KestrumIcon());
    kestrum::TForm1 form;
    form.show();
    return app.exec();
}
