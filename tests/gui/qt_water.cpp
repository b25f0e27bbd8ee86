// Water and densities from the window: chosen in their own dialog from the context menu
// for the rest of the session, shown on the status line, and taken by the runs that follow.
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <optional>
#include <string>

#include "common/RecordingHost.h"
#include "common/WindowSurvey.h"
#include "gui/FakeDialogs.h"
#include "gui/Form1.h"
#include "gui/ShownTexts.h"
#include "gui/WaterDialog.h"
#include "words/Words.h"

using kestrum::TForm1;
using kestrum::WaterDialog;
using kestrum::testing::FakeDialogs;
using kestrum::testing::WindowSurvey;

class TestWater : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void chosenOnceItHoldsForTheRunsThatFollow() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        const QByteArray dry = p.Read("Kestrum_Wynik.txt");
        QVERIFY(!form.Settings().seaLevel.has_value());

        // A water density that is not a number: the dialog says so and stays open.
        int shown = 0;
        const std::size_t before = dialogs.messages.size();
        dialogs.onModal = [&](QDialog& d) {
            auto& water = dynamic_cast<WaterDialog&>(d);
            ++shown;
            water.Sea->setChecked(true);
            water.SeaLevel->setText("104,5");  // either decimal mark
            water.WaterDensity->setText("gęsta");
            water.accept();
            QCOMPARE(water.result(), int(QDialog::Rejected));
            QCOMPARE(dialogs.messages.size(), before + 1);
            water.WaterDensity->setText("1.03");
            water.accept();
        };
        form.WaterAction->trigger();
        QCOMPARE(shown, 1);
        const kestrum::RunInputs in = form.Settings();
        QCOMPARE(in.seaLevel, std::optional<double>(104.5));
        QCOMPARE(in.waterDensity, 1.03);
        QVERIFY(in.water.empty());
        QCOMPARE(in.waterLevelField, std::string("level"));
        QVERIFY(!form.KoniecObliczen->isHidden());
        QCOMPARE(form.KoniecObliczen->text(),
                 QStringLiteral("Woda i gęstości: morze do 104.5 m, 1.03 g/cm³"));

        // The run takes it: the same as the engine's run with these settings, and not the
        // dry one.
        dialogs.onModal = nullptr;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        const QByteArray wet = p.Read("Kestrum_Wynik.txt");
        QVERIFY(wet != dry);
        kestrum::RunInputs same = in;
        same.result = {p.Path("same.txt").toStdString(), "same.txt"};
        same.preview = false;
        kestrum::Engine engine;
        kestrum::testing::RecordingHost host;
        QVERIFY(engine.Licz(same, host) == kestrum::RunOutcome::Completed);
        QCOMPARE(p.Read("same.txt"), wet);

        // Opened again it shows what holds; the sea turned off, the runs are dry again.
        dialogs.onModal = [&](QDialog& d) {
            auto& water = dynamic_cast<WaterDialog&>(d);
            QVERIFY(water.Sea->isChecked());
            QCOMPARE(water.SeaLevel->text(), QStringLiteral("104.5"));
            QCOMPARE(water.WaterDensity->text(), QStringLiteral("1.03"));
            water.Sea->setChecked(false);
            water.accept();
        };
        form.WaterAction->trigger();
        QVERIFY(!form.Settings().seaLevel.has_value());
        QVERIFY(!form.KoniecObliczen->text().startsWith(QStringLiteral("Woda")));
        dialogs.onModal = nullptr;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(p.Read("Kestrum_Wynik.txt"), dry);

        // Cancelled: nothing changes.
        dialogs.onModal = [](QDialog& d) {
            dynamic_cast<WaterDialog&>(d).Sea->setChecked(true);
            d.reject();
        };
        form.WaterAction->trigger();
        QVERIFY(!form.Settings().seaLevel.has_value());
    }

    // Under English nothing of the dialog is left in Polish: labels, pickers, filters, the
    // refusals and the status line's summary.
    void everyTextIsInTheLanguageInUse() {
        kestrum::WaterChoice choice;
        choice.water = "jeziora.gpkg";
        choice.sea = true;
        choice.seaLevel = 2;
        choice.densityRaster = "skaly.tif";
        const auto texts = [&choice] {
            FakeDialogs dialogs;
            WaterDialog dialog(choice, dialogs);
            QStringList shown = kestrum::testing::ShownTexts(dialog, dialogs);
            kestrum::WaterChoice out;
            QString why;
            dialog.SeaLevel->setText("brzeg");
            shown << (dialog.Choice(out, why) ? QString() : why);
            dialog.SeaLevel->setText("2");
            dialog.WaterDensity->setText("0");
            shown << (dialog.Choice(out, why) ? QString() : why);
            const QString summary = choice.Summary();
            shown << summary.section(QStringLiteral(": "), 0, 0);
            shown << summary.section(QStringLiteral(": "), 1).split(QStringLiteral(", "));
            return shown;
        };
        QVERIFY(kestrum::UseLanguage(kestrum::Language::Polish));
        const QStringList polish = texts();
        QVERIFY(kestrum::UseLanguage(kestrum::Language::English));
        const QStringList english = texts();
        kestrum::UseLanguage(kestrum::Language::Polish);
        // Both refusals were there to compare.
        QCOMPARE(polish.size(), english.size());
        QVERIFY(!polish[polish.size() - 6].isEmpty() && !polish[polish.size() - 7].isEmpty());
        const QStringList left =
            kestrum::testing::SameInBothLanguages(polish, english, {QStringLiteral("1 g/cm³")});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestWater)
#include "qt_water.moc"
