// The real Qt dialogs behind the window: set up as the pickers and the run ask, answered
// from a timer so that nothing waits for a person.
#include <functional>
#include <memory>

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Form1.h"
#include "app/FormDialogs.h"

using kestrum::TQtDialogs;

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
            << kestrum::TForm1::FiltrDanych << 2 << "Pliki tekstowe (*.txt *.dat)";
        QTest::newRow("mesh, all meshes")
            << kestrum::TForm1::FiltrTriangulacji << 1 << "Pliki triangulacji (*.off *.ply *.vtk)";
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
        TQtDialogs dialogs;
        const QString chosen =
            dialogs.GetOpenFileName(nullptr, "nowy_wynik.txt", dir.path(), filter, selected);
        QCOMPARE(katalog, QDir(dir.path()).absolutePath());
        QCOMPARE(filtr, expected);
        QCOMPARE(tryb, QFileDialog::AnyFile);
        QCOMPARE(chosen, QDir(dir.path()).filePath("nowy_wynik.txt"));
    }

    void cancelledFileDialogGivesNothing() {
        Odpowiedz<QFileDialog>([](QFileDialog& d) { d.reject(); });
        TQtDialogs dialogs;
        QVERIFY(dialogs
                    .GetOpenFileName(nullptr, "x.txt", QDir::tempPath(),
                                     kestrum::TForm1::FiltrDanych, 2)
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
        TQtDialogs dialogs;
        QCOMPARE(dialogs.YesNo(nullptr, QString::fromUtf8(kestrum::teksty::Nadpisac)), answer);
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
        TQtDialogs dialogs;
        dialogs.MessageBox(nullptr, "Błąd w pliku pomiarowym", "line 3: 'x' is not a number");
        QCOMPARE(tekst, QStringLiteral("Błąd w pliku pomiarowym"));
        QCOMPARE(szczegol, QStringLiteral("line 3: 'x' is not a number"));
    }
};

QTEST_MAIN(TestDialogs)
#include "qt_dialogs.moc"
