// The window at par with the batch command: tables beside the result file, chosen in their
// own dialog from the context menu for the rest of the session and shown on the status line,
// and, after a run with an outer zone, the zones' shares and the coverage on the gauge.
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <string>

#include "common/RecordingHost.h"
#include "common/TestRasters.h"
#include "common/WindowSurvey.h"
#include "gui/FakeDialogs.h"
#include "gui/Form1.h"
#include "gui/OuterZoneDialog.h"
#include "gui/ResultTablesDialog.h"
#include "gui/ShownTexts.h"
#include "words/Words.h"

using kestrum::OuterZoneDialog;
using kestrum::ResultTablesDialog;
using kestrum::TForm1;
using kestrum::testing::FakeDialogs;
using kestrum::testing::WindowSurvey;

namespace {

// Both tables chosen beside the window's default result file.
void ChooseBothTables(TForm1& form, FakeDialogs& dialogs) {
    dialogs.onModal = [](QDialog& d) {
        auto& tables = dynamic_cast<ResultTablesDialog&>(d);
        tables.Csv->setChecked(true);
        tables.CsvName->setText("Kestrum_Wynik.csv");
        tables.Gpkg->setChecked(true);
        tables.GpkgName->setText("Kestrum_Wynik.gpkg");
        tables.accept();
    };
    form.ResultTablesAction->trigger();
    dialogs.onModal = nullptr;
}

// A column of a CSV written by the run, by its header's name.
QList<double> Column(const QByteArray& csv, const char* name) {
    const QList<QByteArray> rows = csv.trimmed().split('\n');
    const QList<QByteArray> header = rows[0].trimmed().split(',');
    const qsizetype at = header.indexOf(name);
    QList<double> values;
    for (qsizetype r = 1; at >= 0 && r < rows.size(); ++r)
        values << rows[r].trimmed().split(',')[at].toDouble();
    return values;
}

}  // namespace

class TestResultTables : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Refused fields keep the dialog open; the choice holds for the runs that follow, which
    // write the batch command's tables beside the result file.
    void chosenTablesAreWrittenBesideTheResult() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        QVERIFY(!form.ResultTables().Any());

        const struct {
            bool csv;
            const char* csvName;
            bool gpkg;
            const char* gpkgName;
        } refused[] = {
            {true, "  ", false, "x.gpkg"},
            {false, "x.csv", true, "stacje.dat"},
            {true, "t.gpkg", true, "t.gpkg"},
        };
        int shown = 0;
        dialogs.onModal = [&](QDialog& d) {
            auto& tables = dynamic_cast<ResultTablesDialog&>(d);
            ++shown;
            // Names beside the result file are proposed.
            QCOMPARE(tables.CsvName->text(), QStringLiteral("Kestrum_Wynik.csv"));
            QCOMPARE(tables.GpkgName->text(), QStringLiteral("Kestrum_Wynik.gpkg"));
            QVERIFY(!tables.CsvName->isEnabled());
            for (const auto& r : refused) {
                tables.Csv->setChecked(r.csv);
                tables.CsvName->setText(r.csvName);
                tables.Gpkg->setChecked(r.gpkg);
                tables.GpkgName->setText(r.gpkgName);
                const std::size_t before = dialogs.messages.size();
                tables.accept();
                QCOMPARE(tables.result(), int(QDialog::Rejected));
                QCOMPARE(dialogs.messages.size(), before + 1);
            }
            tables.Csv->setChecked(true);
            QVERIFY(tables.CsvName->isEnabled());
            tables.CsvName->setText("stacje.csv");
            tables.Gpkg->setChecked(true);
            tables.GpkgName->setText("stacje.gpkg");
            tables.accept();
        };
        form.ResultTablesAction->trigger();
        QCOMPARE(shown, 1);
        dialogs.onModal = nullptr;
        QCOMPARE(form.KoniecObliczen->text(), QStringLiteral("Tabele: CSV + GeoPackage"));
        QVERIFY(!form.KoniecObliczen->isHidden());
        QVERIFY2(form.KoniecObliczen->toolTip().contains("stacje.csv") &&
                     form.KoniecObliczen->toolTip().contains("stacje.gpkg"),
                 qPrintable(form.KoniecObliczen->toolTip()));
        const kestrum::RunInputs in = form.Settings();
        QCOMPARE(QFileInfo(QString::fromStdString(in.csv)), QFileInfo(p.Path("stacje.csv")));
        QCOMPARE(QFileInfo(QString::fromStdString(in.gpkg)), QFileInfo(p.Path("stacje.gpkg")));

        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY2(dialogs.messages.size() == 3, "no message from the run");
        QCOMPARE(form.KoniecObliczen->text(), QStringLiteral("Obliczenia zakończone"));
        // The tables of the batch command: the engine's run of the same settings writes the
        // same CSV, and the GeoPackage is there.
        kestrum::RunInputs same = in;
        same.result = {p.Path("same.txt").toStdString(), "same.txt"};
        same.csv = p.Path("same.csv").toStdString();
        same.gpkg.clear();
        kestrum::Engine engine;
        kestrum::testing::RecordingHost host;
        QVERIFY(engine.Licz(same, host) == kestrum::RunOutcome::Completed);
        const QByteArray csv = p.Read("stacje.csv");
        QVERIFY2(csv.startsWith("station,x,y,z,st,correction_mgal,"), csv.constData());
        QCOMPARE(csv.count('\n'), 4);
        QCOMPARE(csv, p.Read("same.csv"));
        QVERIFY(p.Read("stacje.gpkg").startsWith("SQLite format 3"));

        // Turned off again: the next run writes the result file alone.
        dialogs.onModal = [](QDialog& d) {
            auto& tables = dynamic_cast<ResultTablesDialog&>(d);
            QVERIFY(tables.Csv->isChecked());
            QCOMPARE(tables.CsvName->text(), QStringLiteral("stacje.csv"));
            tables.Csv->setChecked(false);
            tables.Gpkg->setChecked(false);
            tables.accept();
        };
        form.ResultTablesAction->trigger();
        dialogs.onModal = nullptr;
        QVERIFY(form.Settings().csv.empty() && form.Settings().gpkg.empty());
        QCOMPARE(form.KoniecObliczen->text(), QStringLiteral("Obliczenia zakończone"));
        QVERIFY(QFile::remove(p.Path("stacje.csv")));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY(!QFile::exists(p.Path("stacje.csv")));

        // Cancelled: nothing changes.
        dialogs.onModal = [](QDialog& d) {
            dynamic_cast<ResultTablesDialog&>(d).Csv->setChecked(true);
            d.reject();
        };
        form.ResultTablesAction->trigger();
        QVERIFY(!form.ResultTables().Any());
    }

    // A table never replaces an input or the result file, and an existing one is replaced
    // only after the run's question (which an existing result file asks anyway).
    void tablesReplaceNothingUnasked() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        dialogs.onModal = [](QDialog& d) {
            auto& tables = dynamic_cast<ResultTablesDialog&>(d);
            tables.Csv->setChecked(true);
            tables.CsvName->setText("Pomiary");
            tables.accept();
        };
        form.ResultTablesAction->trigger();
        const QByteArray stations = p.Read("Pomiary");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QVERIFY2(dialogs.messages[0].text.contains("Tabela wynikowa"),
                 qPrintable(dialogs.messages[0].text));
        QCOMPARE(p.Read("Pomiary"), stations);
        QVERIFY(!QFile::exists(p.Path("Kestrum_Wynik.txt")));

        ChooseBothTables(form, dialogs);
        p.Write("Kestrum_Wynik.csv", "wcześniejsza tabela\n");
        dialogs.answerYes = false;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.questions.size(), qsizetype(1));
        QCOMPARE(p.Read("Kestrum_Wynik.csv"), QByteArray("wcześniejsza tabela\n"));
        QVERIFY(!QFile::exists(p.Path("Kestrum_Wynik.txt")));
        dialogs.answerYes = true;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.questions.size(), qsizetype(2));
        QVERIFY(p.Read("Kestrum_Wynik.csv").startsWith("station,"));
        // Both exist now: the run's own question about the result file is the only one.
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.questions.size(), qsizetype(3));
    }

    // After a run with an outer zone the gauge says plainly how the correction splits
    // between the zones (as the table's columns add up) and how much of the outer zone the
    // regional terrain covered; without one it does not.
    void theGaugeShowsTheZonesAndTheCoverage_data() {
        QTest::addColumn<QString>("outerKm");
        QTest::addColumn<bool>("whole");
        QTest::newRow("covered") << "0.5" << true;
        QTest::newRow("beyond the raster") << "1.5" << false;
    }
    void theGaugeShowsTheZonesAndTheCoverage() {
        QFETCH(QString, outerKm);
        QFETCH(bool, whole);
        WindowSurvey p;
        // A regional raster around the survey's grid (1000..1050, 2000..2050), reaching
        // 1000 m west and south of it: a 1.5 km zone runs off it.
        const kestrum::testing::Grid g =
            kestrum::testing::PlaneGrid(100, 100, {0.0, 25.0, 0.0, 3500.0, 0.0, -25.0});
        const kestrum::testing::TempDir tmp;
        const std::string dem = kestrum::testing::WriteRaster(tmp, "region.tif", g);
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);

        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(form.PostepObliczen->value(), 100);
        QVERIFY2(!form.PostepObliczen->text().contains("strefa wewnętrzna"),
                 qPrintable(form.PostepObliczen->text()));

        dialogs.onModal = [&](QDialog& d) {
            auto& zone = dynamic_cast<OuterZoneDialog&>(d);
            zone.On->setChecked(true);
            zone.RegionalDem->setText(QString::fromStdString(dem));
            zone.OuterRadius->setText(outerKm);
            zone.accept();
        };
        form.OuterZoneAction->trigger();
        ChooseBothTables(form, dialogs);
        QCOMPARE(form.KoniecObliczen->text(),
                 "Strefa zewnętrzna do " + outerKm + " km, tabele: CSV + GeoPackage");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(form.PostepObliczen->value(), 100);

        const QByteArray csv = p.Read("Kestrum_Wynik.csv");
        double inner = 0, outer = 0, least = 1;
        for (const double v : Column(csv, "inner_mgal"))
            inner += v;
        for (const double v : Column(csv, "outer_mgal"))
            outer += v;
        for (const double v : Column(csv, "outer_coverage"))
            least = std::min(least, v);
        QVERIFY2(outer > 0 && inner > 0, csv.constData());
        QCOMPARE(least == 1.0, whole);
        const QString gauge = form.PostepObliczen->text();
        const QRegularExpressionMatch m =
            QRegularExpression(
                "^100% – strefa wewnętrzna (\\d+)%, zewnętrzna (\\d+)%, "
                "pokrycie (\\d+)(?:–(\\d+))?%")
                .match(gauge);
        QVERIFY2(m.hasMatch(), qPrintable(gauge));
        QCOMPARE(m.captured(1).toInt(), qRound(100 * inner / (inner + outer)));
        QCOMPARE(m.captured(2).toInt(), qRound(100 * outer / (inner + outer)));
        QCOMPARE(m.captured(1).toInt() + m.captured(2).toInt(), 100);
        QCOMPARE(m.captured(3).toInt(), int(std::floor(100 * least)));
        if (whole) {
            QCOMPARE(m.captured(3), QStringLiteral("100"));
            QVERIFY(m.captured(4).isEmpty());
        } else {
            QVERIFY2(m.captured(3).toInt() < 100, qPrintable(gauge));
            // The partial coverage is also the warning it was before.
            QVERIFY2(gauge.contains("strefa zewnętrzna niepełna"), qPrintable(gauge));
        }

        // The next run starts without the last one's shares; the preview shows its gauge.
        form.CheckBoxRysujTrojkaty->setChecked(true);
        QString during;
        dialogs.onModal = [&](QDialog&) { during = form.PostepObliczen->text(); };
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        dialogs.onModal = nullptr;
        QVERIFY2(!during.isEmpty() && !during.contains("strefa wewnętrzna"), qPrintable(during));
        QVERIFY2(form.PostepObliczen->text().contains("strefa wewnętrzna"),
                 qPrintable(form.PostepObliczen->text()));
    }

    // Under English nothing of the dialog is left in Polish: labels, pickers, filters and the
    // refusals.
    void everyTextIsInTheLanguageInUse() {
        const auto texts = [] {
            FakeDialogs dialogs;
            kestrum::ResultTablesDialog dialog({}, QStringLiteral("Wynik.txt"), dialogs);
            QStringList shown = kestrum::testing::ShownTexts(dialog, dialogs);
            const auto refusal = [&dialog](bool csv, const QString& csvName, bool gpkg,
                                           const QString& gpkgName) {
                dialog.Csv->setChecked(csv);
                dialog.CsvName->setText(csvName);
                dialog.Gpkg->setChecked(gpkg);
                dialog.GpkgName->setText(gpkgName);
                kestrum::ResultTablesChoice out;
                QString why;
                return dialog.Choice(out, why) ? QString() : why;
            };
            shown << refusal(true, QString(), false, QString())
                  << refusal(false, QString(), true, QStringLiteral("t.csv"))
                  << refusal(true, QStringLiteral("t.gpkg"), true, QStringLiteral("t.gpkg"));
            return shown;
        };
        QVERIFY(kestrum::UseLanguage(kestrum::Language::Polish));
        const QStringList polish = texts();
        QVERIFY(kestrum::UseLanguage(kestrum::Language::English));
        const QStringList english = texts();
        kestrum::UseLanguage(kestrum::Language::Polish);
        QCOMPARE(polish.size(), english.size());
        for (qsizetype n = polish.size() - 3; n < polish.size(); ++n)
            QVERIFY2(!polish[n].isEmpty(), "a refusal expected");
        // A format's name is the same in every language.
        const QStringList left =
            kestrum::testing::SameInBothLanguages(polish, english, {QStringLiteral("GeoPackage:")});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestResultTables)
#include "qt_result_tables.moc"
