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

#include "SurveyCopy.h"
#include "gui/Form1.h"
#include "gui/MapWindow.h"

namespace {

class Photographer : public kestrum::shots::UnattendedDialogs {
  public:
    explicit Photographer(QString folder) : folder_(std::move(folder)) {}
    bool previewSaved = false;

    void ShowModal(QDialog& dialog) override {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) failed = true;
        QTest::qWait(200);
        previewSaved = Save(&dialog, QStringLiteral("preview.png"));
        dialog.accept();
    }
    bool Save(QWidget* w, const QString& name) const {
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
    QString outDir;
    QDir survey;
    if (!kestrum::shots::ParseArgs(argc, argv, outDir, survey)) return 2;

    // A working folder with the survey under the window's default names, where a surveyor
    // would keep it, since the pictures show its path. A folder that is there already is
    // never used, so nothing of anybody's is overwritten or removed.
    const QString workDir = qEnvironmentVariable(
        "KESTRUM_SHOTS_FOLDER", QDir::home().filePath(QStringLiteral("pomiary/wulkan")));
    if (QFileInfo::exists(workDir)) {
        std::fprintf(stderr, "%s is there already; name another with KESTRUM_SHOTS_FOLDER\n",
                     qPrintable(workDir));
        return 1;
    }
    // The highest folder this program makes goes again at the end, with what it holds.
    QString topmost = QDir::cleanPath(QDir(workDir).absolutePath());
    while (!QFileInfo::exists(QFileInfo(topmost).path()))
        topmost = QFileInfo(topmost).path();
    struct Cleanup {
        QString folder;
        ~Cleanup() { QDir(folder).removeRecursively(); }
    } cleanup{topmost};
    if (!QDir().mkpath(workDir) || !kestrum::shots::PrepareSurvey(workDir, survey)) return 1;

    Photographer photographer(outDir);
    kestrum::TForm1 form(&photographer);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(200);
    form.BitBtnOK->click();
    QTest::qWait(200);
    const bool windowSaved = photographer.Save(&form, QStringLiteral("main-window.png"));

    form.MapAction->trigger();
    kestrum::MapWindow* map = form.OpenMap();
    if (map == nullptr || form.Run().Report.Corrections.empty()) return 1;
    map->resize(1400, 1000);
    if (!QTest::qWaitForWindowExposed(map)) return 1;
    QTest::qWait(200);
    const auto largest = std::max_element(form.Run().Report.Corrections.begin(),
                                          form.Run().Report.Corrections.end());
    const int station = static_cast<int>(largest - form.Run().Report.Corrections.begin());
    const auto& s = map->View->Map()->Data().stations[static_cast<std::size_t>(station)];
    QTest::mouseMove(map->View, map->View->LayoutNow().Pixel(s.x, s.y).toPoint());
    QTest::qWait(200);
    const bool mapSaved =
        map->View->Pointed() == station && photographer.Save(map, QStringLiteral("map.png"));
    return windowSaved && mapSaved && photographer.previewSaved && !photographer.failed ? 0 : 1;
}
