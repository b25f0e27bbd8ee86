// The map of corrections from the main window: offered only while a run's corrections are
// in memory, opened from the context menu's action or Ctrl+M, and kept in step with runs.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "common/WindowSurvey.h"
#include "gui/FakeDialogs.h"
#include "gui/Form1.h"
#include "gui/MapWindow.h"

using kestrum::TForm1;
using kestrum::testing::FakeDialogs;

namespace {

using kestrum::testing::WindowSurvey;

}  // namespace

class TestForm1Map : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void theMapWaitsForARun() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        QVERIFY(form.MapAction != nullptr);
        QCOMPARE(form.MapAction->text(), QStringLiteral("Mapa poprawek…"));
        QCOMPARE(form.MapAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        // Offered by a right click on the window's background.
        QCOMPARE(form.contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(form.actions().contains(form.MapAction));
        QVERIFY(!form.MapAction->isEnabled());
        form.MapAction->trigger();
        form.ShowMap();
        QCOMPARE(form.OpenMap(), nullptr);
    }

    void aRunOpensTheMapOfItsCorrections() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY(dialogs.messages.empty() && dialogs.errors.isEmpty());
        QCOMPARE(form.Run().Report.Corrections.size(), std::size_t(3));
        QVERIFY(form.MapAction->isEnabled());

        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        kestrum::MapWindow* map = form.OpenMap();
        QVERIFY2(map != nullptr, "Ctrl+M opens the map");
        QVERIFY(QTest::qWaitForWindowExposed(map));
        QVERIFY(map->isWindow());
        QCOMPARE(map->windowTitle(), QStringLiteral("Mapa poprawek"));
        const auto& data = map->View->Map()->Data();
        QCOMPARE(data.stations.size(), std::size_t(3));
        QCOMPARE(data.stations[1].nr, 12);
        QCOMPARE(data.corrections, form.Run().Report.Corrections);
        QCOMPARE(data.radius, 50.0);
        QCOMPARE(data.terrain.size(), std::size_t(form.ListaPunktowTeren.Count()));
        QCOMPARE(data.triangles.size(), std::size_t(form.ListaTrojkatow.Count()));
        QCOMPARE(data.name, QStringLiteral("Pomiary"));

        // The main window stays usable (the map does not block), and asking again brings the
        // same window forward.
        QVERIFY(!map->isModal());
        form.MapAction->trigger();
        QCOMPARE(form.OpenMap(), map);
    }

    void theOpenMapFollowsTheRuns() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.BitBtnOK->click();
        form.MapAction->trigger();
        QPointer<kestrum::MapWindow> map = form.OpenMap();
        QVERIFY(map);
        const std::vector<double> first = form.Run().Report.Corrections;

        // A second run with a smaller radius: the open map shows its corrections.
        form.EditPromien->setText(QStringLiteral("30"));
        form.BitBtnOK->click();
        QCOMPARE(form.OpenMap(), map.data());
        QCOMPARE(map->View->Map()->Data().radius, 30.0);
        QCOMPARE(map->View->Map()->Data().corrections, form.Run().Report.Corrections);
        QVERIFY(form.Run().Report.Corrections != first);

        // A run that stops before any station leaves nothing to map: the map closes.
        form.EditPlikPunkty->setText(QStringLiteral("brak"));
        form.BitBtnOK->click();
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(!form.MapAction->isEnabled());
        QTRY_VERIFY(map.isNull());
        QCOMPARE(form.OpenMap(), nullptr);
    }

    void closingTheWindowWithdrawsTheMap() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.show();
        form.BitBtnOK->click();
        QVERIFY(form.MapAction->isEnabled());
        form.close();
        QVERIFY(!form.MapAction->isEnabled());
    }
};

QTEST_MAIN(TestForm1Map)
#include "qt_form1_map.moc"
