#include <QApplication>

#include "app/Form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kestrum::TForm1 form;
    form.show();
    return app.exec();
}
