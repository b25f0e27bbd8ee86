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

#include "app/FakeDialogs.h"
#include "app/Form1.h"
#include "preview/FormRysowanieTrojkatow.h"

using kestrum::RunInputs;
using kestrum::TForm1;
using kestrum::testing::FakeDialogs;
namespace teksty = kestrum::teksty;

namespace {

// A window that also reports each gauge step to the test.
class RunForm : public TForm1 {
  public:
    using TForm1::TForm1;
    // Every percent passed to Progress, in order, so a test can compare the whole run's sequence
    // at once, for example {33, 67, 100} for three stations.
    QList<int> gauge;
    // Called after the percent is added to gauge, so a hook already sees the current step counted;
    // closingDuringARunStopsIt closes the window when gauge.size() reaches 2.
    std::function<void(RunForm&)> onProgress;
    // The base Progress runs first, so the progress bar and the status caption are already updated
    // when onProgress reads them.
    void Progress(int percent) override {
        TForm1::Progress(percent);
        gauge << percent;
        if (onProgress) onProgress(*this);
    }
};

// A 6 x 6 terrain grid with 10 m spacing on a slope, and three stations inside it.
struct Pomiar {
    // Removed with everything in it when the Pomiar goes out of scope, so each test starts from
    // its own empty folder.
    QTemporaryDir dir;
    QString Sciezka(const QString& name) const { return dir.filePath(name); }
    // Overwrites any earlier content. A failed open counts as a test failure but returns only from
    // this helper, so the calling test goes on.
    void Zapisz(const QString& name, const QByteArray& bytes) const {
        QFile f(Sciezka(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file reads as a marker instead of as empty bytes, so comparing it with an expected
    // result fails visibly.
    QByteArray Czytaj(const QString& name) const {
        QFile f(Sciezka(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak pliku>");
    }
    Pomiar() {
        QByteArray teren;
        for (int j = 0; j < 6; ++j) {
            for (int i = 0; i < 6; ++i) {
                // Each row holds 36 points from (1000, 2000) to (1050, 2050). For i = 1, j = 0: z
                // = 100 + 0.8 − 0 + 1.5 = 102.3, written as 102.300.
                const double x = 1000 + 10 * i, y = 2000 + 10 * j;
                const double z = 100 + 0.8 * i * i - 0.5 * j + ((i + j) % 2) * 1.5;
                teren += QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' +
                         QByteArray::number(z, 'f', 3) + '\n';
            }
        }
        Zapisz("Wysokosci.txt", teren);
        // Three stations, numbered 11 to 13, inside the grid. The file has no extension, which the
        // run has to accept.
        Zapisz(
            "Pomiary",
            "11 1012.5 2012.5 101.0 1.2\n12 1025.0 2031.0 108.0 1.0\n13 1040.5 2020.0 118.5 1.5\n");
    }
    // Points the window's four directory labels at this folder.
    void Ustaw(TForm1& form) const {
        // The labels get the folder in the platform's own separators, as the pickers would show
        // it. The run has to turn them back into a path that works.
        const QString d = QDir::toNativeSeparators(dir.path());
        form.DirLabelPlikPunktyTerenowe->setText(d);
        form.DirLabelPlikTriangulacja->setText(d);
        form.DirLabelPlikPunkty->setText(d);
        form.DirLabelPlikWynikowy->setText(d);
    }
};

// The order matters, because Wlaczone lists are compared position by position. BitBtn_Zamknij is
// left out on purpose: it must stay enabled during a run, and fullRunThroughThePickers checks that
// on its own.
QList<QWidget*> Ustawienia(TForm1& f) {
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

QList<bool> Wlaczone(const QList<QWidget*>& ws) {
    QList<bool> r;
    for (QWidget* w : ws)
        r << w->isEnabled();
    return r;
}

// Five tab-separated columns, each padded on the left with spaces: a whole number, three values
// with two decimals, and one with six.
const QRegularExpression kLinia(
    R"(^ *\d+\t *-?\d+\.\d\d\t *-?\d+\.\d\d\t *-?\d+\.\d\d\t *-?\d+\.\d{6}$)");

QStringList Linie(const QByteArray& bytes) {
    // The result lines are expected to end in CR LF. A file with bare LF endings would come back
    // as one line and fail the line counts.
    QStringList l = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // A trailing CR LF leaves an empty last piece, which is dropped. For "a\r\nb\r\n" this gives
    // ["a", "b"].
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

}  // namespace

class TestForm1Run : public QObject {
    Q_OBJECT

  private slots:
    // Without this, closing the window in closingDuringARunStopsIt would ask the application to
    // quit while test functions are still to come.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Runs after every test function, so a Polish default locale set by one test does not change
    // how numbers are parsed in the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void fullRunThroughThePickers() {
        Pomiar p;
        FakeDialogs dialogs;
        RunForm form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        // The fake dialog hands these out in order, one for each picker click below: terrain,
        // stations, result.
        dialogs.openAnswers = {p.Sciezka("Wysokosci.txt"), p.Sciezka("Pomiary"),
                               p.Sciezka("wynik.txt")};
        QTest::mouseClick(form.SpeedButtonPunktyTerenowe, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton_Punkty, Qt::LeftButton);
        QTest::mouseClick(form.SpeedButton_Wynikowy, Qt::LeftButton);
        // The edit takes only the file name; the folder goes into the label, as the next checks
        // show through Ustawienia().
        QCOMPARE(form.EditPlikWynikowy->text(), QStringLiteral("wynik.txt"));
        const RunInputs in = form.Ustawienia();
        QCOMPARE(QString::fromStdString(in.DirLabelPlikPunkty), p.dir.path());
        QCOMPARE(in.EditPlikPunkty, std::string("Pomiary"));

        const QList<QWidget*> ustawienia = Ustawienia(form);
        const QList<bool> przed = Wlaczone(ustawienia);
        QList<bool> wPodgladzie;
        bool zamknijWlaczony = false;
        int turkusowe = 0;
        // Runs while the preview dialog is open, that is, in the middle of the run. This is the
        // only point where the test can see the settings disabled and read the drawn picture.
        dialogs.onModal = [&](QDialog& d) {
            wPodgladzie = Wlaczone(ustawienia);
            zamknijWlaczony = form.BitBtn_Zamknij->isEnabled();
            // Samples every third pixel in both directions and counts the teal ones (0, 128, 128).
            // More than 1000 of them means triangles were drawn.
            const QImage& im = qobject_cast<kestrum::TFormRysowanieTrojkatow*>(&d)->Image1->Picture;
            for (int y = 0; y < im.height(); y += 3) {
                for (int x = 0; x < im.width(); x += 3)
                    turkusowe += im.pixel(x, y) == qRgb(0, 128, 128);
            }
        };
        QStringList statusy;
        // Records the caption at each gauge step, or "<hidden>" if it is not shown.
        form.onProgress = [&](RunForm& f) {
            statusy << (f.KoniecObliczen->isVisible() ? f.KoniecObliczen->text() : "<hidden>");
        };

        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);

        // On failure, the text of the first unexpected message is shown.
        QVERIFY2(dialogs.messages.empty(),
                 dialogs.messages.empty() ? "" : qPrintable(dialogs.messages[0].text));
        QVERIFY(dialogs.errors.isEmpty());
        QCOMPARE(dialogs.modals, 1);
        QCOMPARE(wPodgladzie, QList<bool>(ustawienia.size(), false));
        QVERIFY(zamknijWlaczony);
        QVERIFY2(turkusowe > 1000, "the preview shows the triangles");
        // Three stations give 100·k/3 rounded to the nearest whole number: 33.3 becomes 33, 66.7
        // becomes 67, then 100.
        QCOMPARE(form.gauge, (QList<int>{33, 67, 100}));
        QCOMPARE(statusy, QStringList(3, QString::fromUtf8(teksty::LiczePoprawke)));
        QCOMPARE(form.PostepObliczen->value(), 100);
        QVERIFY(form.KoniecObliczen->isVisible());
        QCOMPARE(form.KoniecObliczen->text(), QString::fromUtf8(teksty::ObliczeniaZakonczone));
        // After the run, each setting is enabled again exactly as before it, not just switched on
        // across the board.
        QCOMPARE(Wlaczone(ustawienia), przed);
        QCOMPARE(QApplication::focusWidget(), form.BitBtnOK);
        QVERIFY(form.CzyTriangulacja);
        // Liczy() reports whether a run is in progress; it must be false once the click has
        // returned.
        QVERIFY(!form.Liczy());
        QCOMPARE(form.ListaPunktow.Count(), 3);
        QVERIFY(form.ListaTrojkatow.Count() > 0);

        const QByteArray wynik = p.Czytaj("wynik.txt");
        const QStringList linie = Linie(wynik);
        QCOMPARE(linie.size(), 3);
        for (const QString& l : linie)
            QVERIFY2(kLinia.match(l).hasMatch(), qPrintable(l));
        // Station 11 is given as 101.0 and 1.2, and the expected fourth column shows 102.20.
        QVERIFY(linie[0].startsWith("      11\t   1012.50\t   2012.50\t    102.20\t"));
        QVERIFY(linie[2].startsWith("      13\t"));

        // Again, without the preview: asked before overwriting, same terrain, same result.
        form.CheckBoxRysujTrojkaty->setChecked(false);
        // Cleared so that any later check of gauge covers only the second run.
        form.gauge.clear();
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        // wynik.txt exists now, so the run asks before overwriting it. The fake's default answer
        // lets it go ahead, and the file comes out byte for byte the same.
        QCOMPARE(dialogs.questions, QStringList{QString::fromUtf8(teksty::Nadpisac)});
        // Still 1: with the preview unchecked, no modal dialog opens.
        QCOMPARE(dialogs.modals, 1);
        QCOMPARE(p.Czytaj("wynik.txt"), wynik);
        QVERIFY(form.CzyTriangulacja);

        // "No" leaves the result file alone.
        p.Zapisz("wynik.txt", "stary wynik");
        // Answering no must stop the run before the result file is opened.
        dialogs.answerYes = false;
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.questions.size(), 2);
        QCOMPARE(p.Czytaj("wynik.txt"), QByteArray("stary wynik"));
        QVERIFY(dialogs.messages.empty() && dialogs.errors.isEmpty());
    }

    // Only a change of an input name makes the next run read the terrain again.
    void terrainInMemoryIsReusedUntilANameChanges() {
        Pomiar p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        p.Ustaw(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        // CzyTriangulacja is true once the terrain is read and triangulated. Runs after this one
        // can use it without reading the file again.
        QVERIFY(form.CzyTriangulacja);
        const QByteArray pierwszy = p.Czytaj("Kestrum_Wynik.txt");

        // The terrain file goes bad; untouched names and changed numbers still reuse it.
        p.Zapisz("Wysokosci.txt", "to nie jest teren\n");
        // Appends a digit to a number setting. A number change, unlike a name change, does not
        // make the run read the terrain again.
        QTest::keyClicks(form.EditPromienPlaski, "1");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        // The terrain file is unreadable now, so the absence of any message proves it was not
        // read.
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(p.Czytaj("Kestrum_Wynik.txt"), pierwszy);

        // Typing the same name again still counts as a change.
        form.EditPlikPunktyTerenowe->setFocus();
        // Backspace removes the final "t" and the next line types it back. The name ends up
        // unchanged, but the edit was changed, and that is enough to read the file again.
        QTest::keyClick(form.EditPlikPunktyTerenowe, Qt::Key_Backspace);
        QTest::keyClicks(form.EditPlikPunktyTerenowe, "t");
        QCOMPARE(form.EditPlikPunktyTerenowe->text(), QStringLiteral("Wysokosci.txt"));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        // Reading the file again hits the broken terrain and gives one BladTerenowy message. The
        // terrain in memory is then dropped, as CzyTriangulacja shows.
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].text, QString::fromUtf8(teksty::BladTerenowy));
        QVERIFY(!form.CzyTriangulacja);
    }

    void messagesOfTheRunGoToAMessageBox() {
        Pomiar p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.Ustaw(form);
        // A station file name that does not exist in the folder.
        form.EditPlikPunkty->setText("Brak");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        // The expected text has no space after the colon.
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Nie znaleziono pliku:Brak"));
        QVERIFY(dialogs.errors.isEmpty());
        // The window is never shown, so isVisible would be false anyway. isHidden tells whether
        // the caption itself was left hidden.
        QVERIFY2(form.KoniecObliczen->isHidden(), "a stopped run shows no status");
        QVERIFY(!QFile::exists(p.Sciezka("Kestrum_Wynik.txt")));
    }

    void numbersFollowTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const QLocale pl(QLocale::Polish, QLocale::Poland);
        const QLocale c = QLocale::c();
        QTest::newRow("pl comma") << pl << "2,67" << true << 2.67;
        QTest::newRow("pl point") << pl << "2.67" << false << 0.0;
        QTest::newRow("pl negative") << pl << "-0,5" << true << -0.5;
        QTest::newRow("pl blanks around") << pl << " 50 " << true << 50.0;
        // U+00A0, the no-break space, is the Polish group separator; a grouped number is still
        // refused.
        QTest::newRow("pl grouped") << pl << QString("1") + QChar(0xa0) + "000" << false << 0.0;
        QTest::newRow("C point") << c << "2.67" << true << 2.67;
        QTest::newRow("C comma") << c << "2,67" << false << 0.0;
        QTest::newRow("C grouped") << c << "1,000" << false << 0.0;
        QTest::newRow("C empty") << c << "" << false << 0.0;
        QTest::newRow("C word") << c << "dwa" << false << 0.0;
        // "inf" is refused even in the C locale.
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
        // Starts at −123 to prove that a failed conversion leaves the target untouched.
        double v = -123;
        QCOMPARE(form.ToDouble(text.toStdString(), v), ok);
        QCOMPARE(v, ok ? value : -123.0);
    }

    void commaLocaleRun() {
        QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
        Pomiar p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.Ustaw(form);
        form.CheckBoxRysujTrojkaty->setChecked(false);
        // The C-style decimal point is refused under the Polish locale. The run stops with the
        // conversion message for EditRo and writes no result.
        form.EditRo->setText("2.67");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].text,
                 QStringLiteral("Błąd konwersji gęstości podanej w oknie na liczbę"));
        QVERIFY(!QFile::exists(p.Sciezka("Kestrum_Wynik.txt")));

        form.EditRo->setText("2,67");
        form.EditPromien->setText("45,5");
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        // Still one message: the second run, with decimal commas, goes through without a new one.
        QCOMPARE(dialogs.messages.size(), size_t(1));
        // "45,5" from EditPromien reaches the form's Promien field as 45.5.
        QCOMPARE(form.Promien, 45.5);
        // The files are read, and the result written, with "." whatever the locale.
        const QStringList linie = Linie(p.Czytaj("Kestrum_Wynik.txt"));
        QCOMPARE(linie.size(), 3);
        for (const QString& l : linie)
            QVERIFY2(kLinia.match(l).hasMatch(), qPrintable(l));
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
        Pomiar p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        p.Ustaw(form);
        QString oczekiwany;
        if (kind == "preview") {
            // The exception is raised from inside the open preview, so it has to travel out
            // through the run to the window's error box.
            dialogs.onModal = [](QDialog&) { throw std::runtime_error("podgląd nie działa"); };
            oczekiwany = QStringLiteral("podgląd nie działa");
        } else {
            // A terrain kept in memory whose second triangle names vertex 10 of 5: the preview
            // looks it up and the list raises.
            for (int i = 0; i < 5; ++i)
                form.ListaPunktowTeren.Add({1000.0 + 10 * i, 2000.0, 100});
            form.ListaTrojkatow.Add(kestrum::Tmatrix3int{0, 1, 2});
            // There are only five points (0 to 4), so vertex 10 is out of range. The expected
            // error text names the index, 10.
            form.ListaTrojkatow.Add(kestrum::Tmatrix3int{1, 3, 10});
            form.CzyTriangulacja = true;
            oczekiwany = QStringLiteral("List index out of bounds (10)");
        }
        // A marker caption, so the test can see whether the run overwrote it before the error.
        form.KoniecObliczen->setText("poprzedni stan");
        const QList<bool> przed = Wlaczone(Ustawienia(form));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY2(dialogs.messages.empty(),
                 dialogs.messages.empty()
                     ? ""
                     : qPrintable(dialogs.messages[0].text + " / " + dialogs.messages[0].detail));
        QCOMPARE(dialogs.errors, QStringList{oczekiwany});
        QVERIFY(form.isVisible());
        QVERIFY(!form.Liczy());
        // The caption shows the last stage reached, not the end of the run.
        QCOMPARE(form.KoniecObliczen->text(),
                 kind == "preview" ? QString::fromUtf8(teksty::TriangulacjaZakonczona)
                                   : QStringLiteral("poprzedni stan"));
        QCOMPARE(Wlaczone(Ustawienia(form)), przed);
        // Both errors come before the result file is opened, so it must not exist.
        QVERIFY2(!QFile::exists(p.Sciezka("Kestrum_Wynik.txt")), "raised before the result opened");
    }

    // Closing the window during a run stops it after the current station and then closes.
    void closingDuringARunStopsIt_data() {
        QTest::addColumn<bool>("duringPreview");
        QTest::addColumn<int>("lines");
        // The run looks at the request after each gauge step, before the station is computed,
        // and once more before it opens the result file (-1: the file is never created).
        QTest::newRow("at the second station") << false << 1;
        // Closing while the preview is open stops the run before the result file is opened.
        QTest::newRow("while the preview is open") << true << -1;
    }

    void closingDuringARunStopsIt() {
        QFETCH(bool, duringPreview);
        QFETCH(int, lines);
        Pomiar p;
        FakeDialogs dialogs;
        RunForm form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        p.Ustaw(form);
        bool otwarteDalej = false;
        // close() is called from inside the run. At that moment the window must still be visible
        // and keep its triangles, which otwarteDalej records.
        auto zamknij = [&] {
            form.close();
            otwarteDalej = form.isVisible() && form.ListaTrojkatow.Count() > 0;
        };
        if (duringPreview) {
            dialogs.onModal = [&](QDialog&) { zamknij(); };
        } else {
            form.onProgress = [&](RunForm& f) {
                if (f.gauge.size() == 2) zamknij();
            };
        }
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY2(otwarteDalej, "the window waits for the run and keeps its lists");
        // After the run ends, the window is closed and all three lists are emptied.
        QVERIFY(!form.isVisible());
        QVERIFY(!form.Liczy());
        QCOMPARE(form.ListaPunktow.Count(), 0);
        QCOMPARE(form.ListaPunktowTeren.Count(), 0);
        QCOMPARE(form.ListaTrojkatow.Count(), 0);
        QVERIFY(dialogs.errors.isEmpty());
        if (lines < 0) {
            QVERIFY(!QFile::exists(p.Sciezka("Kestrum_Wynik.txt")));
        } else {
            QCOMPARE(Linie(p.Czytaj("Kestrum_Wynik.txt")).size(), lines);
        }
        // Opened again, the window runs afresh instead of stopping at once.
        form.onProgress = nullptr;
        dialogs.onModal = nullptr;
        form.show();
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        // All three lines mean the stop request from the closed run was cleared, so the reopened
        // window runs afresh.
        QCOMPARE(Linie(p.Czytaj("Kestrum_Wynik.txt")).size(), 3);
    }
};

QTEST_MAIN(TestForm1Run)
#include "qt_form1_run.moc"
