// Opens the main window on a survey, presses "Licz" and saves pictures of the main window,
// of the triangle preview the run shows and of the map of the corrections with the cursor
// on the station of the largest correction. Messages of the run are printed and make the
// program fail, so a picture of a broken run is never taken for a good one.
#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/Form1.h"
#include "preview/FormMapa.h"

namespace {

class Zdjecia : public kestrum::TDialogs {
  public:
    explicit Zdjecia(QString folder) : folder_(std::move(folder)) {}
    bool bledy = false;
    bool podglad = false;

    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            int) override {
        return {};
    }
    void MessageBox(QWidget*, const QString& text, const QString& detail) override {
        std::fprintf(stderr, "message: %s %s\n", qPrintable(text), qPrintable(detail));
        bledy = true;
    }
    bool YesNo(QWidget*, const QString&) override { return true; }
    void ErrorBox(QWidget*, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        bledy = true;
    }
    void ShowModal(QDialog& dialog) override {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) bledy = true;
        QTest::qWait(200);
        podglad = Zapisz(&dialog, QStringLiteral("preview.png"));
        dialog.accept();
    }
    bool Zapisz(QWidget* w, const QString& name) const {
        const QString path = QDir(folder_).filePath(name);
        const bool ok = w->grab().save(path);
        std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write",
                     qPrintable(path));
        return ok;
    }

  private:
    QString folder_;
};

bool Kopiuj(const QString& from, const QString& to) {
    if (QFile::copy(from, to)) return true;
    std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SURVEY_FOLDER\n", argv[0]);
        return 2;
    }
    const QString wyjscie = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QDir pomiar(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(wyjscie);

    // A working folder with the survey under the window's default names.
    QTemporaryDir praca(QDir::temp().filePath(QStringLiteral("kestrum-pomiary-XXXXXX")));
    if (!praca.isValid() ||
        !Kopiuj(pomiar.filePath(QStringLiteral("terrain.txt")),
                QDir(praca.path()).filePath(QStringLiteral("Wysokosci.txt"))) ||
        !Kopiuj(pomiar.filePath(QStringLiteral("stations.txt")),
                QDir(praca.path()).filePath(QStringLiteral("Pomiary")))) {
        return 1;
    }
    QDir::setCurrent(praca.path());

    Zdjecia zdjecia(wyjscie);
    kestrum::TForm1 form(&zdjecia);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(200);
    form.BitBtnOK->click();
    QTest::qWait(200);
    const bool okno = zdjecia.Zapisz(&form, QStringLiteral("main-window.png"));

    form.AkcjaMapa->trigger();
    kestrum::TFormMapa* mapa = form.OknoMapy();
    if (mapa == nullptr || form.Poprawki.empty()) return 1;
    mapa->resize(1400, 1000);
    if (!QTest::qWaitForWindowExposed(mapa)) return 1;
    QTest::qWait(200);
    const auto najwieksza = std::max_element(form.Poprawki.begin(), form.Poprawki.end());
    const int stacja = static_cast<int>(najwieksza - form.Poprawki.begin());
    const auto& s = mapa->Widok->Mapa()->Dane().stacje[static_cast<std::size_t>(stacja)];
    QTest::mouseMove(mapa->Widok, mapa->Widok->Uklad().Piksel(s.x, s.y).toPoint());
    QTest::qWait(200);
    const bool mapka =
        mapa->Widok->Wskazana() == stacja && zdjecia.Zapisz(mapa, QStringLiteral("map.png"));
    return okno && mapka && zdjecia.podglad && !zdjecia.bledy ? 0 : 1;
}
