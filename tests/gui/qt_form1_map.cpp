// The map of corrections from the main window: offered only while a run's corrections are
// in memory, opened from the context menu's action or Ctrl+M, and kept in step with runs.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "gui/FakeDialogs.h"
#include "gui/Form1.h"
#include "gui/MapWindow.h"

using kestrum::TForm1;
using kestrum::testing::FakeDialogs;

namespace {

// A 6 x 6 terrain grid with 10 m spacing and three stations inside it, under the window's
// default file names.
struct Pomiar {
    QTemporaryDir dir;
    void Zapisz(const QString& name, const QByteArray& bytes) const {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Pomiar() {
        QByteArray teren;
        for (int j = 0; j < 6; ++j) {
            for (int i = 0; i < 6; ++i) {
                teren += QByteArray::number(1000 + 10 * i) + ' ' +
                         QByteArray::number(2000 + 10 * j) + ' ' +
                         QByteArray::number(100 + 0.8 * i * i - 0.5 * j, 'f', 3) + '\n';
            }
        }
        Zapisz("Wysokosci.txt", teren);
        Zapisz(
            "Pomiary",
            "11 1012.5 2012.5 101.0 1.2\n12 1025.0 2031.0 108.0 1.0\n13 1040.5 2020.0 118.5 1.5\n");
    }
    void Ustaw(TForm1& form) const {
        const QString d = QDir::toNativeSeparators(dir.path());
        form.DirLabelPlikPunktyTerenowe->setText(d);
        form.DirLabelPlikTriangulacja->setText(d);
        form.DirLabelPlikPunkty->setText(d);
        form.DirLabelPlikWynikowy->setText(d);
        form.CheckBoxRysujTrojkaty->setChecked(false);
    }
};

}  // namespace

class TestForm1Map : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void theMapWaitsForARun() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        QVERIFY(form.AkcjaMapa != nullptr);
        QCOMPARE(form.AkcjaMapa->text(), QStringLiteral("Mapa poprawek…"));
        QCOMPARE(form.AkcjaMapa->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        // Offered by a right click on the window's background.
        QCOMPARE(form.contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(form.actions().contains(form.AkcjaMapa));
        QVERIFY(!form.AkcjaMapa->isEnabled());
        form.AkcjaMapa->trigger();
        form.PokazMape();
        QCOMPARE(form.OknoMapy(), nullptr);
    }

    void aRunOpensTheMapOfItsCorrections() {
        Pomiar p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.Ustaw(form);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::mouseClick(form.BitBtnOK, Qt::LeftButton);
        QVERIFY(dialogs.messages.empty() && dialogs.errors.isEmpty());
        QCOMPARE(form.Poprawki.size(), std::size_t(3));
        QVERIFY(form.AkcjaMapa->isEnabled());

        QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
        kestrum::TFormMapa* mapa = form.OknoMapy();
        QVERIFY2(mapa != nullptr, "Ctrl+M opens the map");
        QVERIFY(QTest::qWaitForWindowExposed(mapa));
        QVERIFY(mapa->isWindow());
        QCOMPARE(mapa->windowTitle(), QStringLiteral("Mapa poprawek"));
        const auto& dane = mapa->Widok->Mapa()->Dane();
        QCOMPARE(dane.stacje.size(), std::size_t(3));
        QCOMPARE(dane.stacje[1].nr, 12);
        QCOMPARE(dane.poprawki, form.Poprawki);
        QCOMPARE(dane.promien, 50.0);
        QCOMPARE(dane.teren.size(), std::size_t(form.ListaPunktowTeren.Count()));
        QCOMPARE(dane.trojkaty.size(), std::size_t(form.ListaTrojkatow.Count()));
        QCOMPARE(dane.nazwa, QStringLiteral("Pomiary"));

        // The main window stays usable (the map does not block), and asking again brings the
        // same window forward.
        QVERIFY(!mapa->isModal());
        form.AkcjaMapa->trigger();
        QCOMPARE(form.OknoMapy(), mapa);
    }

    void theOpenMapFollowsTheRuns() {
        Pomiar p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.Ustaw(form);
        form.BitBtnOK->click();
        form.AkcjaMapa->trigger();
        QPointer<kestrum::TFormMapa> mapa = form.OknoMapy();
        QVERIFY(mapa);
        const std::vector<double> pierwsze = form.Poprawki;

        // A second run with a smaller radius: the open map shows its corrections.
        form.EditPromien->setText(QStringLiteral("30"));
        form.BitBtnOK->click();
        QCOMPARE(form.OknoMapy(), mapa.data());
        QCOMPARE(mapa->Widok->Mapa()->Dane().promien, 30.0);
        QCOMPARE(mapa->Widok->Mapa()->Dane().poprawki, form.Poprawki);
        QVERIFY(form.Poprawki != pierwsze);

        // A run that stops before any station leaves nothing to map: the map closes.
        form.EditPlikPunkty->setText(QStringLiteral("brak"));
        form.BitBtnOK->click();
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(!form.AkcjaMapa->isEnabled());
        QTRY_VERIFY(mapa.isNull());
        QCOMPARE(form.OknoMapy(), nullptr);
    }

    void closingTheWindowWithdrawsTheMap() {
        Pomiar p;
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        p.Ustaw(form);
        form.show();
        form.BitBtnOK->click();
        QVERIFY(form.AkcjaMapa->isEnabled());
        form.close();
        QVERIFY(!form.AkcjaMapa->isEnabled());
    }
};

QTEST_MAIN(TestForm1Map)
#include "qt_form1_map.moc"
