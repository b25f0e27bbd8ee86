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
        QCOMPARE(form.Run().Corrections.size(), std::size_t(3));
        QVERIFY(form.MapAction->isEnabled());

        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        kestrum::MapWindow* mapa = form.OpenMap();
        QVERIFY2(mapa != nullptr, "Ctrl+M opens the map");
        QVERIFY(QTest::qWaitForWindowExposed(mapa));
        QVERIFY(mapa->isWindow());
        QCOMPARE(mapa->windowTitle(), QStringLiteral("Mapa poprawek"));
        const auto& dane = mapa->View->Map()->Data();
        QCOMPARE(dane.stations.size(), std::size_t(3));
        QCOMPARE(dane.stations[1].nr, 12);
        QCOMPARE(dane.corrections, form.Run().Corrections);
        QCOMPARE(dane.radius, 50.0);
        QCOMPARE(dane.terrain.size(), std::size_t(form.ListaPunktowTeren.Count()));
        QCOMPARE(dane.triangles.size(), std::size_t(form.ListaTrojkatow.Count()));
        QCOMPARE(dane.name, QStringLiteral("Pomiary"));

        // The main window stays usable (the map does not block), and asking again brings the
        // same window forward.
        QVERIFY(!mapa->isModal());
        form.MapAction->trigger();
        QCOMPARE(form.OpenMap(), mapa);
    }

    void theOpenMapFollowsTheRuns() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.BitBtnOK->click();
        form.MapAction->trigger();
        QPointer<kestrum::MapWindow> mapa = form.OpenMap();
        QVERIFY(mapa);
        const std::vector<double> pierwsze = form.Run().Corrections;

        // A second run with a smaller radius: the open map shows its corrections.
        form.EditPromien->setText(QStringLiteral("30"));
        form.BitBtnOK->click();
        QCOMPARE(form.OpenMap(), mapa.data());
        QCOMPARE(mapa->View->Map()->Data().radius, 30.0);
        QCOMPARE(mapa->View->Map()->Data().corrections, form.Run().Corrections);
        QVERIFY(form.Run().Corrections != pierwsze);

        // A run that stops before any station leaves nothing to map: the map closes.
        form.EditPlikPunkty->setText(QStringLiteral("brak"));
        form.BitBtnOK->click();
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(!form.MapAction->isEnabled());
        QTRY_VERIFY(mapa.isNull());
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
