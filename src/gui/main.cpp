#include <cstdio>
#include <cstring>

#include <QApplication>

#include "gui/Controls.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"

namespace {

constexpr const char* kHelp =
    "Użycie: kestrum [--help] [--version]\n"
    "\n"
    "Okno programu do obliczania poprawki topograficznej metodą triangulacji.\n"
    "Pliki i liczby wybiera się w oknie; obliczenia bez okna: kestrum-cli --help.\n"
    "\n"
    "  -h, --help     pokaż tę pomoc\n"
    "  --version      pokaż wersję\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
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
    kestrum::LoadPolishQtTexts(app);
    kestrum::TForm1 form;
    form.show();
    return app.exec();
}
