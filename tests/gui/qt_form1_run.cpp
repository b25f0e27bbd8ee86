// Runs started from the main window: what the window feeds the run, what it shows, how it
// keeps the settings still during a run, errors, the locale, and closing mid-run.
#include <functional>
#include <stdexcept>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "common/WindowSurvey.h"
#include "gui/FakeDialogs.h"
#include "gui/Form1.h"
#include "gui/FormRysowanieTrojkatow.h"
#include "gui/ShownTexts.h"
#include "words/Words.h"

using kestrum::RunInputs;
using kestrum::TForm1;
using kestrum::testing::FakeDialogs;

namespace {

// A window that also reports each gauge step to the test.
class RunForm : public TForm1 {
  public:
    using TForm1::TForm1;
    QList<int> gauge;
    QStringList stages;  // status texts of the runs
    std::function<void(RunForm&)> onProgress;
    void Status(const std::string& text) override {
        TForm1::Status(text);
        stages << QString::fromStdString(text);
    }
    // Starts a run and tells whether it built the terrain anew.
    bool RebuiltTerrain() {
        stages.clear();
        QTest::mouseClick(BitBtnOK, Qt::LeftButton);
        return stages.contains(kestrum::Words(kestrum::MsgId::Triangulating));
    }
    void Progress(int percent) override {
        TForm1::Progress(percent);
        gauge << percent;
        if (onProgress) onProgress(*this);
    }
};

using kestrum::testing::WindowSurvey;

QList<QWidget*> Settings(TForm1& f) {
    return {f.EditPlikPunktyTerenowe,
            f.EditPlikTriangulacja,
            f.EditPlikPunkty,
            f.EditPlikWynikowy,
            f.EditRo,
            f.EditPromien,
            f.EditPromienPlaski,
            f.CheckBoxTriangulacja,
            f.CheckBoxRysujTrojkaty,
            f.DodajDoGeodezji,
            f.SpeedButtonPunktyTerenowe,
            f.SpeedButton_Triangulacja,
            f.SpeedButton_Punkty,
            f.SpeedButton_Wynikowy,
            f.BitBtnOK};
}

QList<bool> EnabledStates(const QList<QWidget*>& ws) {
    QList<bool> r;
    for (QWidget* w : ws)
        r << w->isEnabled();
    return r;
}

const QRegularExpression kLine(
    R"(^ *\d+\t *-?\d+\.\d\d\t *-?\d+\.\d\d\t *-?\d+\.\d\d\t *-?\d+\.\d{6}$)");

QStringList Lines(const QByteArray& bytes) {
    QStringList l = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

}  // namespace

class TestForm1Run : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void fullRunThroughThePickers() {
        WindowSurvey p;
        FakeDialogs dialogs;
        RunForm form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        dialogs.openAnswers = {p.Path("Wysokosci.txt"), p.Path("Pomiary"), p.Path("wynik.txt")};
        QTest::mouseClick(form.SpeedButtonPunktyTerenowe, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton_Punkty, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton_Wynikowy, Qt::LeftButton);
        QCOMPARE(form.EditPlikWynikowy->text(), QStringLiteral("wynik.txt"));
        const RunInputs in = form.Settings();
        QCOMPARE(QString::fromStdString(in.stations.path), p.Path("Pomiary"));
        QCOMPARE(in.stations.shown, std::string("Pomiary"));

        const QList<QWidget*> settings = Settings(form);
        const QList<bool> before = EnabledStates(settings);
        QList<bool> inPreview;
        bool closeEnabled = false;
        int tealPixels = 0;
        dialogs.onModal = [&](QDialog& d) {
            inPreview = EnabledStates(settings);
            closeEnabled = form.BitBtn_Zamknij->isEnabled();
            const QImage& im = qobject_cast<kestrum::TFormRysowanieTrojkatow*>(&d)->Image1->Picture;
            for (int y = 0; y < im.height(); y += 3) {
                for (int x = 0; x < im.width(); x += 3)
                    tealPixels += im.pixel(x, y) == qRgb(0, 128, 128);
            }
        };
        QStringList statuses;
        form.onProgress = [&](RunForm& f) {
            statuses << (f.KoniecObliczen->isVisible() ? f.KoniecObliczen->text() : "<hidden>");
        };

        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);

        QVERIFY2(dialogs.messages.empty(),
                 dialogs.messages.empty() ? "" : qPrintable(dialogs.messages[0].text));
        QVERIFY(dialogs.errors.isEmpty());
        QCOMPARE(dialogs.modals, 1);
        QCOMPARE(inPreview, QList<bool>(settings.size(), false));
        QVERIFY(closeEnabled);
        QVERIFY2(tealPixels > 1000, "the preview shows the triangles");
        QCOMPARE(form.gauge, (QList<int>{33, 67, 100}));
        QCOMPARE(statuses, QStringList(3, kestrum::Words(kestrum::MsgId::ComputingCorrection)));
        QCOMPARE(form.PostepObliczen->value(), 100);
        QVERIFY(form.KoniecObliczen->isVisible());
        QCOMPARE(form.KoniecObliczen->text(), kestrum::Words(kestrum::MsgId::Finished));
        QCOMPARE(EnabledStates(settings), before);
        QCOMPARE(QApplication::focusWidget(), form.BitBtnOK);
        QVERIFY(form.CzyTriangulacja);
        QVERIFY(!form.Running());
        QCOMPARE(form.ListaPunktow.Count(), 3);
        QVERIFY(form.ListaTrojkatow.Count() > 0);

        const QByteArray result = p.Read("wynik.txt");
        const QStringList lines = Lines(result);
        QCOMPARE(lines.size(), 3);
        for (const QString& l : lines)
            QVERIFY2(kLine.match(l).hasMatch(), qPrintable(l));
        QVERIFY(lines[0].startsWith("      11\t   1012.50\t   2012.50\t    102.20\t"));
        QVERIFY(lines[2].startsWith("      13\t"));

        // Again, without the preview: asked before overwriting, same terrain, same result.
        form.CheckBoxRysujTrojkaty->setChecked(false);
        form.gauge.clear();
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.questions, QStringList{kestrum::Words(kestrum::MsgId::Overwrite)});
        QCOMPARE(dialogs.modals, 1);
        QCOMPARE(p.Read("wynik.txt"), result);
        QVERIFY(form.CzyTriangulacja);

        // "No" leaves the result file alone.
        p.Write("wynik.txt", "stary wynik");
        dialogs.answerYes = false;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.questions.size(), 2);
        QCOMPARE(p.Read("wynik.txt"), QByteArray("stary wynik"));
        QVERIFY(dialogs.messages.empty() && dialogs.errors.isEmpty());
    }

    // The terrain in memory is reused while nothing that shaped it changed; a change of an
    // input name, the merge switch, the flattening radius or the terrain file itself makes
    // the next run build it again.
    void terrainInMemoryIsReusedOnlyWhileItsInputsAreUnchanged() {
        WindowSurvey p;
        FakeDialogs dialogs;
        RunForm form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY(form.CzyTriangulacja);
        const QByteArray first = p.Read("Kestrum_Wynik.txt");

        // The density and the reading radius do not shape the terrain.
        form.EditRo->setText("2.5");
        form.EditPromien->setText("40");
        QVERIFY(!form.RebuiltTerrain());
        QVERIFY(p.Read("Kestrum_Wynik.txt") != first);

        // The flattening radius does, while the stations are merged: a new terrain with the
        // ring of points around each station, and back at 0 the plain one again.
        form.EditPromienPlaski->setText("3");
        QVERIFY(form.RebuiltTerrain());
        // Points within 3 m of a station give way to the rings of eight.
        QVERIFY(form.ListaPunktowTeren.Count() > 36 + 3 + 3 * 8 - 3);
        form.EditRo->setText("2");
        form.EditPromien->setText("50");
        form.EditPromienPlaski->setText("0");
        QVERIFY(form.RebuiltTerrain());
        QCOMPARE(form.ListaPunktowTeren.Count(), 36 + 3);
        QCOMPARE(p.Read("Kestrum_Wynik.txt"), first);

        // The merge switch does.
        form.DodajDoGeodezji->setChecked(false);
        QVERIFY(form.RebuiltTerrain());
        QCOMPARE(form.ListaPunktowTeren.Count(), 36);
        form.DodajDoGeodezji->setChecked(true);
        QVERIFY(form.RebuiltTerrain());
        QCOMPARE(p.Read("Kestrum_Wynik.txt"), first);
        QVERIFY(!form.RebuiltTerrain());
        QVERIFY(dialogs.messages.empty());

        // The terrain file edited in place is read again, and a bad one is reported.
        p.Write("Wysokosci.txt", "to nie jest teren\n");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].text, kestrum::Words(kestrum::MsgId::TerrainFileError));
        QVERIFY(!form.CzyTriangulacja);
    }

    // The survey of the sample folder: flattening 20 m and then none gives the result of a
    // fresh run without flattening, not the flattened terrain of the run before.
    void sampleSurveyAfterFlatteningIsBackToUnflattened() {
        const QString sample = QStringLiteral(KESTRUM_EXAMPLES_DIR);
        QVERIFY(QFile::exists(sample + "/stations.txt"));
        QTemporaryDir result;
        auto runWith = [&](TForm1& form, const QString& flatRadius) {
            form.DirLabelPlikPunktyTerenowe->setText(sample);
            form.EditPlikPunktyTerenowe->setText("terrain.txt");
            form.DirLabelPlikPunkty->setText(sample);
            form.EditPlikPunkty->setText("stations.txt");
            form.DirLabelPlikWynikowy->setText(result.path());
            form.CheckBoxRysujTrojkaty->setChecked(false);
            form.EditRo->setText("2.67");
            form.EditPromienPlaski->setText(flatRadius);
            QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
            QFile f(result.filePath("Kestrum_Wynik.txt"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        FakeDialogs dialogs;
        TForm1 fresh(&dialogs);
        const QByteArray unflattened = runWith(fresh, "0");
        TForm1 form(&dialogs);
        const QByteArray flattened = runWith(form, "20");
        QVERIFY(flattened != unflattened);
        QCOMPARE(runWith(form, "0"), unflattened);
        QVERIFY(dialogs.messages.empty());
    }

    // Enter starts the run from wherever the focus is, but a focused button takes it itself.
    void enterStartsTheRun_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("runs");
        QTest::newRow("density, Return") << "EditRo" << int(Qt::Key_Return) << true;
        QTest::newRow("result name, keypad Enter")
            << "EditPlikWynikowy" << int(Qt::Key_Enter) << true;
        QTest::newRow("merge switch") << "DodajDoGeodezji" << int(Qt::Key_Return) << true;
        QTest::newRow("run button") << "BitBtnOK" << int(Qt::Key_Return) << true;
        QTest::newRow("close button") << "BitBtn_Zamknij" << int(Qt::Key_Return) << false;
    }
    void enterStartsTheRun() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, runs);
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        auto* w = form.findChild<QWidget*>(focus);
        QVERIFY(w != nullptr);
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key));
        QCOMPARE(Lines(p.Read("Kestrum_Wynik.txt")).size(), runs ? 3 : 1);
        QCOMPARE(form.isVisible(), runs);
        QVERIFY(dialogs.messages.empty());
    }

    // A full path typed into a file field is used as typed; its folder moves into the label.
    void aTypedFullPathIsUsedAsTyped() {
        WindowSurvey p;
        WindowSurvey other;
        other.Write("stacje.txt", "21 1012.5 2012.5 101.0 1.2\n");
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        form.EditPlikPunkty->setFocus();
        form.EditPlikPunkty->selectAll();
        QTest::keyClicks(form.EditPlikPunkty, other.Path("stacje.txt"));
        QTest::keyClick(form.EditPlikPunkty, Qt::Key_Return);
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(form.EditPlikPunkty->text(), QStringLiteral("stacje.txt"));
        QCOMPARE(form.DirLabelPlikPunkty->text(), QDir::toNativeSeparators(other.dir.path()));
        const QStringList lines = Lines(p.Read("Kestrum_Wynik.txt"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith("      21\t"));

        // Set by code, with the run button clicked straight away, the same holds.
        form.EditPlikWynikowy->setText(other.Path("wynik.txt"));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(form.EditPlikWynikowy->text(), QStringLiteral("wynik.txt"));
        QCOMPARE(Lines(other.Read("wynik.txt")).size(), 1);
    }

    // The result file is never one of the inputs: refused before the overwrite question.
    void aResultThatIsAnInputIsRefused() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        const QByteArray stations = p.Read("Pomiary");
        form.EditPlikWynikowy->setText("Pomiary");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("Plik wynikowy jest jednym z plików wejściowych:Pomiary"));
        QVERIFY(dialogs.questions.isEmpty());
        QCOMPARE(p.Read("Pomiary"), stations);
    }

    // Stations that no triangle reaches are shown on the gauge after the run, with their
    // numbers in its tool tip, and no box to click away; the next run clears it.
    // The gauge counts the stations without triangles in the same form of the word as the
    // tool tip naming them (Polish has three).
    void theGaugesCountTakesTheToolTipsForm() {
        QVERIFY(kestrum::UseLanguage(kestrum::Language::Polish));
        for (const int n : {1, 2, 4, 5, 11, 12, 14, 21, 22, 25, 102, 112, 122}) {
            QCOMPARE(kestrum::WordN("gui-warn-without-triangles", n).arg(200),
                     QString::fromStdString(kestrum::StationCount(n)) +
                         QStringLiteral(" z 200 bez trójkątów w promieniu"));
        }
    }

    // The window after a run that warns, in English: every text it shows then (status, the
    // end of the run, the gauge and its tool tip) differs from the Polish one, but for the
    // station numbers, and none keeps a Polish letter.
    void theWindowAfterARunSpeaksEnglishToo() {
        const auto shown = [](kestrum::Language language) {
            [&] { QVERIFY(kestrum::UseLanguage(language)); }();
            WindowSurvey p;
            p.Write("Pomiary",
                    "11 1012.5 2012.5 101.0 1.2\n77 5000 5000 100 1\n"
                    "78 5100 5000 100 1\n");
            FakeDialogs dialogs;
            RunForm form(&dialogs);
            form.show();
            p.AimAt(form);
            form.CheckBoxRysujTrojkaty->setChecked(false);
            form.DodajDoGeodezji->setChecked(false);
            QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
            QStringList texts = form.stages;
            texts << form.KoniecObliczen->text() << form.PostepObliczen->text()
                  << form.PostepObliczen->toolTip();
            return texts;
        };
        const QStringList polish = shown(kestrum::Language::Polish);
        const QStringList english = shown(kestrum::Language::English);
        kestrum::UseLanguage(kestrum::Language::Polish);
        QVERIFY2(english.size() >= 4, qPrintable(english.join(QStringLiteral(" | "))));
        QVERIFY2(english.last().contains(QStringLiteral("77, 78")), qPrintable(english.last()));
        const QStringList left = kestrum::testing::SameInBothLanguages(polish, english);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(" | "))));
        static const QRegularExpression polishLetter(QStringLiteral("[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]"));
        for (const QString& text : english)
            QVERIFY2(!text.contains(polishLetter), qPrintable(text));
    }

    void stationsWithoutTrianglesShowOnTheGauge() {
        WindowSurvey p;
        p.Write("Pomiary",
                "11 1012.5 2012.5 101.0 1.2\n77 5000 5000 100 1\n"
                "78 5100 5000 100 1\n");
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        form.DodajDoGeodezji->setChecked(false);
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY(dialogs.messages.empty() && dialogs.errors.isEmpty());
        QCOMPARE(form.KoniecObliczen->text(), kestrum::Words(kestrum::MsgId::Finished));
        QCOMPARE(form.PostepObliczen->value(), 100);
        QVERIFY2(form.PostepObliczen->text().contains("2 stacje z 3 bez trójkątów w promieniu"),
                 qPrintable(form.PostepObliczen->text()));
        QVERIFY2(form.PostepObliczen->toolTip().contains("(poprawka 0): 77, 78\n"),
                 qPrintable(form.PostepObliczen->toolTip()));
        QCOMPARE(form.StationWarning(), form.PostepObliczen->toolTip());
        const QImage warning = form.PostepObliczen->grab().toImage();

        // A station whose reading disc lies on the terrain whole (with the default 50 m the
        // survey's 50 m square leaves part of it uncovered, which the gauge would say).
        p.Write("Pomiary", "11 1012.5 2012.5 101.0 1.2\n");
        form.EditPromien->setText("10");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(form.PostepObliczen->text(), QStringLiteral("100%"));
        QVERIFY(form.PostepObliczen->toolTip().isEmpty());
        QVERIFY(form.StationWarning().isEmpty());
        QVERIFY2(form.PostepObliczen->grab().toImage() != warning, "the gauge looks as before");
    }

    void messagesOfTheRunGoToAMessageBox() {
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.EditPlikPunkty->setText("Brak");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Nie znaleziono pliku:Brak"));
        QVERIFY(dialogs.errors.isEmpty());
        QVERIFY2(form.KoniecObliczen->isHidden(), "a stopped run shows no status");
        QVERIFY(!QFile::exists(p.Path("Kestrum_Wynik.txt")));
    }

    void numbersFollowTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const QLocale pl(QLocale::Polish, QLocale::Poland);
        const QLocale c = QLocale::c();
        QTest::newRow("pl comma") << pl << "2,67" << true << 2.67;
        // The other decimal mark is tried when the locale's own conversion refuses.
        QTest::newRow("pl point") << pl << "2.67" << true << 2.67;
        QTest::newRow("pl point, negative") << pl << "-0.5" << true << -0.5;
        QTest::newRow("pl two marks") << pl << "1.000,5" << false << 0.0;
        QTest::newRow("pl negative") << pl << "-0,5" << true << -0.5;
        QTest::newRow("pl blanks around") << pl << " 50 " << true << 50.0;
        QTest::newRow("pl grouped") << pl << QString("1") + QChar(0xa0) + "000" << false << 0.0;
        QTest::newRow("C point") << c << "2.67" << true << 2.67;
        QTest::newRow("C comma") << c << "2,67" << true << 2.67;
        // What the locale itself converts keeps its meaning.
        QTest::newRow("C grouped") << c << "1,000" << true << 1000.0;
        QTest::newRow("C grouped, decimals") << c << "12,345.5" << true << 12345.5;
        QTest::newRow("C point, 3 decimals") << c << "1.000" << true << 1.0;
        QTest::newRow("C empty") << c << "" << false << 0.0;
        QTest::newRow("C word") << c << "dwa" << false << 0.0;
        QTest::newRow("C infinity") << c << "inf" << false << 0.0;
    }

    void numbersFollowTheLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QLocale::setDefault(locale);
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        double v = -123;
        QCOMPARE(form.ToDouble(text.toStdString(), v), ok);
        QCOMPARE(v, ok ? value : -123.0);
    }

    void commaLocaleRun() {
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.AimAt(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        form.EditRo->setText("2,6x");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("Błąd konwersji gęstości podanej w oknie na liczbę"));
        QVERIFY(!QFile::exists(p.Path("Kestrum_Wynik.txt")));

        // A point typed under the comma locale means the same as the comma.
        form.EditRo->setText("2.67");
        form.EditPromien->setText("45,5");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(form.Promien, 45.5);
        const QByteArray withPoint = p.Read("Kestrum_Wynik.txt");
        form.EditRo->setText("2,67");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(p.Read("Kestrum_Wynik.txt"), withPoint);
        // The files are read, and the result written, with "." whatever the locale.
        const QStringList lines = Lines(p.Read("Kestrum_Wynik.txt"));
        QCOMPARE(lines.size(), 3);
        for (const QString& l : lines)
            QVERIFY2(kLine.match(l).hasMatch(), qPrintable(l));
    }

    // An error raised inside the run: an error box, the window stays, the status caption is
    // not set to "finished", and the settings are usable again.
    void raisedErrorsEndInAnErrorBox_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("preview fails") << "preview";
        QTest::newRow("triangle with a bad vertex") << "index";
    }

    void raisedErrorsEndInAnErrorBox() {
        QFETCH(QString, kind);
        WindowSurvey p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        p.AimAt(form);
        QString expected;
        if (kind == "preview") {
            dialogs.onModal = [](QDialog&) { throw std::runtime_error("podgląd nie działa"); };
            expected = QStringLiteral("podgląd nie działa");
        } else {
            // The terrain kept in memory from a run gains a triangle naming vertex 1000 of
            // a smaller list: the preview looks it up and the list raises.
            form.CheckBoxRysujTrojkaty->setChecked(false);
            QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
            QVERIFY(form.CzyTriangulacja);
            QVERIFY(QFile::remove(p.Path("Kestrum_Wynik.txt")));
            form.CheckBoxRysujTrojkaty->setChecked(true);
            form.ListaTrojkatow.Add(kestrum::Tmatrix3int{1, 3, 1000});
            expected = QStringLiteral("List index out of bounds (1000)");
        }
        form.KoniecObliczen->setText("poprzedni stan");
        const QList<bool> before = EnabledStates(Settings(form));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY2(dialogs.messages.empty(),
                 dialogs.messages.empty()
                     ? ""
                     : qPrintable(dialogs.messages[0].text + " / " + dialogs.messages[0].detail));
        QCOMPARE(dialogs.errors, QStringList{expected});
        QVERIFY(form.isVisible());
        QVERIFY(!form.Running());
        // The caption shows the last stage reached, not the end of the run.
        QCOMPARE(form.KoniecObliczen->text(),
                 kind == "preview" ? kestrum::Words(kestrum::MsgId::TriangulationDone)
                                   : QStringLiteral("poprzedni stan"));
        QCOMPARE(EnabledStates(Settings(form)), before);
        QVERIFY2(!QFile::exists(p.Path("Kestrum_Wynik.txt")), "raised before the result opened");
    }

    // Closing the window during a run stops it after the current station and then closes.
    void closingDuringARunStopsIt_data() {
        QTest::addColumn<bool>("duringPreview");
        QTest::addColumn<int>("lines");
        // The run looks at the request after each gauge step, before the station is computed,
        // and once more before it opens the result file (-1: the file is never created).
        QTest::newRow("at the second station") << false << 1;
        QTest::newRow("while the preview is open") << true << -1;
    }

    void closingDuringARunStopsIt() {
        QFETCH(bool, duringPreview);
        QFETCH(int, lines);
        WindowSurvey p;
        FakeDialogs dialogs;
        RunForm form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        p.AimAt(form);
        bool stillOpen = false;
        auto closeNow = [&] {
            form.close();
            stillOpen = form.isVisible() && form.ListaTrojkatow.Count() > 0;
        };
        if (duringPreview) {
            dialogs.onModal = [&](QDialog&) { closeNow(); };
        } else {
            form.onProgress = [&](RunForm& f) {
                if (f.gauge.size() == 2) closeNow();
            };
        }
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY2(stillOpen, "the window waits for the run and keeps its lists");
        QVERIFY(!form.isVisible());
        QVERIFY(!form.Running());
        QCOMPARE(form.ListaPunktow.Count(), 0);
        QCOMPARE(form.ListaPunktowTeren.Count(), 0);
        QCOMPARE(form.ListaTrojkatow.Count(), 0);
        QVERIFY(dialogs.errors.isEmpty());
        if (lines < 0) {
            QVERIFY(!QFile::exists(p.Path("Kestrum_Wynik.txt")));
        } else {
            QCOMPARE(Lines(p.Read("Kestrum_Wynik.txt")).size(), lines);
        }
        // Opened again, the window runs afresh instead of stopping at once.
        form.onProgress = nullptr;
        dialogs.onModal = nullptr;
        form.show();
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(Lines(p.Read("Kestrum_Wynik.txt")).size(), 3);
    }
};

QTEST_MAIN(TestForm1Run)
#include "qt_form1_run.moc"
