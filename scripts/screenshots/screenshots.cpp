// Opens the main window on a survey, presses "Licz" and saves pictures of the main window,
// of the triangle preview the run shows and of the map of the corrections with the cursor
// on the station of the largest correction. Messages of the run are printed and make the
// program fail, so a picture of a broken run is never taken for a good one.
#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "Pomiar.h"
#include "gui/Form1.h"
#include "gui/MapWindow.h"

namespace {

class Zdjecia : public kestrum::pokaz::Okna {
  public:
    explicit Zdjecia(QString folder) : folder_(std::move(folder)) {}
    bool podglad = false;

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString wyjscie;
    QDir pomiar;
    if (!kestrum::pokaz::Argumenty(argc, argv, wyjscie, pomiar)) return 2;

    // A working folder with the survey under the window's default names, where a surveyor
    // would keep it, since the pictures show its path. A folder that is there already is
    // never used, so nothing of anybody's is overwritten or removed.
    const QString praca = qEnvironmentVariable(
        "KESTRUM_SHOTS_FOLDER", QDir::home().filePath(QStringLiteral("pomiary/wulkan")));
    if (QFileInfo::exists(praca)) {
        std::fprintf(stderr, "%s is there already; name another with KESTRUM_SHOTS_FOLDER\n",
                     qPrintable(praca));
        return 1;
    }
    // The highest folder this program makes goes again at the end, with what it holds.
    QString najwyzszy = QDir::cleanPath(QDir(praca).absolutePath());
    while (!QFileInfo::exists(QFileInfo(najwyzszy).path()))
        najwyzszy = QFileInfo(najwyzszy).path();
    struct Sprzatanie {
        QString folder;
        ~Sprzatanie() { QDir(folder).removeRecursively(); }
    } sprzatanie{najwyzszy};
    if (!QDir().mkpath(praca) || !kestrum::pokaz::PrzygotujPomiar(praca, pomiar)) return 1;

    Zdjecia zdjecia(wyjscie);
    kestrum::TForm1 form(&zdjecia);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(200);
    form.BitBtnOK->click();
    QTest::qWait(200);
    const bool okno = zdjecia.Zapisz(&form, QStringLiteral("main-window.png"));

    form.MapAction->trigger();
    kestrum::MapWindow* mapa = form.OpenMap();
    if (mapa == nullptr || form.Run().Corrections.empty()) return 1;
    mapa->resize(1400, 1000);
    if (!QTest::qWaitForWindowExposed(mapa)) return 1;
    QTest::qWait(200);
    const auto najwieksza =
        std::max_element(form.Run().Corrections.begin(), form.Run().Corrections.end());
    const int stacja = static_cast<int>(najwieksza - form.Run().Corrections.begin());
    const auto& s = mapa->View->Map()->Data().stations[static_cast<std::size_t>(stacja)];
    QTest::mouseMove(mapa->View, mapa->View->LayoutNow().Pixel(s.x, s.y).toPoint());
    QTest::qWait(200);
    const bool mapka =
        mapa->View->Pointed() == stacja && zdjecia.Zapisz(mapa, QStringLiteral("map.png"));
    return okno && mapka && zdjecia.podglad && !zdjecia.bledy ? 0 : 1;
}
