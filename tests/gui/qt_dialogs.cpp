// The real Qt dialogs behind the window: set up as the pickers and the run ask, answered
// from a timer so that nothing waits for a person.
#include <functional>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "gui/Dialogs.h"
#include "gui/Form1.h"

using kestrum::QtDialogs;

namespace {

// Waits for the modal dialog of type D, hands it to act, and closes any modal window that
// is still open after five seconds so that a failing test cannot hang.
template <class D>
void Odpowiedz(std::function<void(D&)> act) {
    auto* timer = new QTimer;
    auto start = std::make_shared<QElapsedTimer>();
    start->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, start, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*d);
        } else if (start->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->reject();
        }
    });
    timer->start();
}

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT

  private slots:
    void fileDialogStartsAsThePickerSays_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data, text files")
            << kestrum::TForm1::DataFilter << 2 << "Pliki tekstowe (*.txt *.dat)";
        QTest::newRow("mesh, all meshes")
            << kestrum::TForm1::MeshFilter << 1 << "Pliki triangulacji (*.off *.ply *.vtk)";
    }

    void fileDialogStartsAsThePickerSays() {
        QFETCH(QString, filter);
        QFETCH(int, selected);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString katalog, filtr;
        QFileDialog::FileMode tryb = QFileDialog::ExistingFile;
        // A name that does not exist yet is accepted: the result file is picked this way.
        Odpowiedz<QFileDialog>([&](QFileDialog& d) {
            katalog = d.directory().absolutePath();
            filtr = d.selectedNameFilter();
            tryb = d.fileMode();
            QMetaObject::invokeMethod(&d, "accept");
        });
        QtDialogs dialogs;
        const QString chosen =
            dialogs.GetOpenFileName(nullptr, "nowy_wynik.txt", dir.path(), filter, selected);
        QCOMPARE(katalog, QDir(dir.path()).absolutePath());
        QCOMPARE(filtr, expected);
        QCOMPARE(tryb, QFileDialog::AnyFile);
        QCOMPARE(chosen, QDir(dir.path()).filePath("nowy_wynik.txt"));
    }

    void cancelledFileDialogGivesNothing() {
        Odpowiedz<QFileDialog>([](QFileDialog& d) { d.reject(); });
        QtDialogs dialogs;
        QVERIFY(
            dialogs
                .GetOpenFileName(nullptr, "x.txt", QDir::tempPath(), kestrum::TForm1::DataFilter, 2)
                .isEmpty());
    }

    void yesNoQuestion_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void yesNoQuestion() {
        QFETCH(int, button);
        QFETCH(bool, answer);
        QString tekst;
        Odpowiedz<QMessageBox>([&](QMessageBox& m) {
            tekst = m.text();
            m.button(QMessageBox::StandardButton(button))->click();
        });
        QtDialogs dialogs;
        QCOMPARE(dialogs.YesNo(nullptr, QString::fromUtf8(kestrum::texts::Overwrite)), answer);
        // The line break stays; the carriage return is not shown.
        QCOMPARE(tekst,
                 QStringLiteral("Plik wynikowy o tej nazwie istnieje\n         Czy nadpisać?"));
    }

    void messageShowsTheDetailUnderTheText() {
        QString tekst, szczegol;
        Odpowiedz<QMessageBox>([&](QMessageBox& m) {
            tekst = m.text();
            szczegol = m.informativeText();
            m.accept();
        });
        QtDialogs dialogs;
        dialogs.MessageBox(nullptr, "Błąd w pliku pomiarowym",
                           "wiersz 3: \"x\": to nie jest poprawna liczba");
        QCOMPARE(tekst, QStringLiteral("Błąd w pliku pomiarowym"));
        QCOMPARE(szczegol, QStringLiteral("wiersz 3: \"x\": to nie jest poprawna liczba"));
    }

    // Qt's own texts in the dialogs the window shows are Polish, as the window's own.
    void qtsOwnTextsArePolish() {
        QVERIFY2(kestrum::LoadPolishQtTexts(*QCoreApplication::instance()),
                 "Qt's Polish translation (qt6-translations-l10n) is not installed");
        QStringList przyciski;
        Odpowiedz<QMessageBox>([&](QMessageBox& m) {
            for (QAbstractButton* b : m.buttons())
                przyciski << b->text().remove(QLatin1Char('&'));
            m.button(QMessageBox::No)->click();
        });
        QtDialogs dialogs;
        dialogs.YesNo(nullptr, QStringLiteral("Pytanie"));
        przyciski.sort();
        QCOMPARE(przyciski, (QStringList{"Nie", "Tak"}));

        QStringList etykiety, przyciskiPliku;
        Odpowiedz<QFileDialog>([&](QFileDialog& d) {
            for (QLabel* l : d.findChildren<QLabel*>())
                etykiety << l->text().remove(QLatin1Char('&'));
            for (QPushButton* b : d.findChildren<QPushButton*>())
                przyciskiPliku << b->text().remove(QLatin1Char('&'));
            d.reject();
        });
        dialogs.GetOpenFileName(nullptr, "x.txt", QDir::tempPath(), kestrum::TForm1::DataFilter, 2);
        QVERIFY2(przyciskiPliku.contains("Anuluj"), qPrintable(przyciskiPliku.join('|')));
        QVERIFY2(etykiety.contains("Szukaj w:"), qPrintable(etykiety.join('|')));
        for (const char* angielski : {"Look in:", "File name:", "Files of type:"})
            QVERIFY2(!etykiety.contains(angielski), qPrintable(etykiety.join('|')));
    }
};

QTEST_MAIN(TestDialogs)
#include "qt_dialogs.moc"
