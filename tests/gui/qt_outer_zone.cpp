// The outer zone from the window: chosen in its own dialog from the context menu for the
// rest of the session, shown on the status line, and taken by the runs that follow.
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <cmath>
#include <string>

#include "common/RecordingHost.h"
#include "common/TestRasters.h"
#include "common/WindowSurvey.h"
#include "gui/FakeDialogs.h"
#include "gui/Form1.h"
#include "gui/OuterZoneDialog.h"
#include "outer/OuterZone.h"

using kestrum::OuterZoneDialog;
using kestrum::TForm1;
using kestrum::testing::FakeDialogs;
using kestrum::testing::WindowSurvey;

class TestOuterZone : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void chosenOnceItHoldsForTheRunsThatFollow() {
        WindowSurvey p;
        // A regional raster around the survey's grid (1000..1050, 2000..2050).
        kestrum::testing::Grid g =
            kestrum::testing::PlaneGrid(100, 100, {0.0, 25.0, 0.0, 3500.0, 0.0, -25.0});
        const kestrum::testing::TempDir tmp;
        const std::string dem = kestrum::testing::WriteRaster(tmp, "region.tif", g);

        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        QVERIFY(!form.Settings().regionalDem.size());
        QVERIFY(form.KoniecObliczen->isHidden());

        // A radius that is not a number: the dialog says so and stays open.
        int shown = 0;
        dialogs.onModal = [&](QDialog& d) {
            auto& zone = dynamic_cast<OuterZoneDialog&>(d);
            ++shown;
            zone.On->setChecked(true);
            zone.RegionalDem->setText(QString::fromStdString(dem));
            zone.OuterRadius->setText("dużo");
            zone.accept();
            QCOMPARE(zone.result(), int(QDialog::Rejected));
            QCOMPARE(dialogs.messages.size(), size_t(1));
            zone.OuterRadius->setText("1.5");  // either decimal mark
            zone.Curvature->setChecked(false);
            zone.Tolerance->setText("0,0005");
            zone.accept();
        };
        form.OuterZoneAction->trigger();
        QCOMPARE(shown, 1);
        const kestrum::RunInputs in = form.Settings();
        QCOMPARE(in.regionalDem, dem);
        QCOMPARE(in.outerRadius, 1500.0);
        QCOMPARE(in.curvature, std::optional<bool>(false));
        QCOMPARE(in.tolerance, 0.0005);
        QVERIFY(!form.KoniecObliczen->isHidden());
        QCOMPARE(form.KoniecObliczen->text(), QStringLiteral("Strefa zewnętrzna do 1.5 km"));

        // The run takes it (its lines are compared with the next run's below).
        dialogs.onModal = nullptr;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY2(dialogs.messages.size() == 1, "no message from the run");
        const QByteArray with = p.Read("Kestrum_Wynik.txt");
        QVERIFY(form.Run().HasOuterZone());

        // Turned off in the dialog again: the next run is the inner zone alone.
        dialogs.onModal = [&](QDialog& d) {
            auto& zone = dynamic_cast<OuterZoneDialog&>(d);
            QVERIFY(zone.On->isChecked());
            QCOMPARE(zone.OuterRadius->text(), QStringLiteral("1.5"));
            zone.On->setChecked(false);
            zone.accept();
        };
        form.OuterZoneAction->trigger();
        QVERIFY(form.Settings().regionalDem.empty());
        dialogs.onModal = nullptr;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY(!form.Run().HasOuterZone());
        // The first run is the engine's run with the dialog's settings, byte for byte (the
        // settings were checked above), and each line is larger than the inner zone alone.
        kestrum::RunInputs same = in;
        same.result = {p.Path("same.txt").toStdString(), "same.txt"};
        same.preview = false;
        kestrum::Engine engine;
        kestrum::testing::RecordingHost host;
        QVERIFY(engine.Licz(same, host) == kestrum::RunOutcome::Completed);
        QCOMPARE(p.Read("same.txt"), with);
        const QList<QByteArray> withLines = with.trimmed().split('\n');
        const QList<QByteArray> withoutLines = p.Read("Kestrum_Wynik.txt").trimmed().split('\n');
        QCOMPARE(withLines.size(), qsizetype(3));
        QCOMPARE(withoutLines.size(), qsizetype(3));
        for (int n = 0; n < 3; ++n) {
            const double larger = withLines[n].trimmed().split('\t').last().toDouble() -
                                  withoutLines[n].trimmed().split('\t').last().toDouble();
            QVERIFY2(larger > 0.01,
                     qPrintable(QString("station %1: larger by %2").arg(n).arg(larger)));
        }

        // Cancelled: nothing changes.
        dialogs.onModal = [](QDialog& d) {
            dynamic_cast<OuterZoneDialog&>(d).On->setChecked(true);
            d.reject();
        };
        form.OuterZoneAction->trigger();
        QVERIFY(form.Settings().regionalDem.empty());
    }
};

QTEST_MAIN(TestOuterZone)
#include "qt_outer_zone.moc"
