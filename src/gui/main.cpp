#include <cstdio>
#include <cstring>

#include <QApplication>

#include "gui/Controls.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"
#include "words/Words.h"

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kestrum::WordUtf8("gui-help").c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kestrum %s\n", KESTRUM_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrum"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRUM_VERSION));
    QApplication::setWindowIcon(kestrum::KestrumIcon());
    // Qt's own buttons (Tak, Nie, Anuluj) in Polish; in English they are Qt's own words.
    if (kestrum::CurrentLanguage() == kestrum::Language::Polish) kestrum::LoadPolishQtTexts(app);
    kestrum::TForm1 form;
    form.show();
    return app.exec();
}
