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
#include "words/Words.h"

using kestrum::QtDialogs;

namespace {

// Waits for the modal dialog of type D, hands it to act, and closes any modal window that
// is still open after five seconds so that a failing test cannot hang.
template <class D>
void AnswerModal(std::function<void(D&)> act) {
    // The timer is created on the heap with no parent, so it outlives this function and keeps
    // polling while the tested call blocks in the dialog's own event loop. Every branch that stops
    // it also schedules its deletion with deleteLater.
    auto* timer = new QTimer;
    // The elapsed clock is shared into the lambda, so every tick measures the five seconds from
    // the moment AnswerModal was called rather than from the last tick.
    auto start = std::make_shared<QElapsedTimer>();
    start->start();
    timer->setInterval(20);
    // Every 20 ms the active modal widget is checked. When it is a D, the timer stops before act
    // runs, so act is called at most once even if act itself processes events.
    QObject::connect(timer, &QTimer::timeout, [timer, start, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*d);
        } else if (start->elapsed() > 5000) {
            // With no D after 5000 ms, polling ends and whatever modal QDialog is open is
            // rejected. The test's blocking call then returns and its own checks fail instead of
            // waiting forever.
            timer->stop();
            timer->deleteLater();
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget())) w->reject();
        }
    });
    // The timer only fires once the caller enters an event loop. AnswerModal must therefore be
    // called before the blocking dialog call, never after it.
    timer->start();
}

}  // namespace

// A Qt Test class: each private slot is a test, and a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestDialogs : public QObject {
    Q_OBJECT

  private slots:
    // The index counts the filter's pairs from 1. In the data filter, 2 selects the second pair,
    // shown as "Pliki tekstowe (*.txt *.dat)". In the mesh filter, 1 selects the first pair.
    void fileDialogStartsAsThePickerSays_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data, text files")
            << kestrum::TForm1::DataFilter() << 2 << "Pliki tekstowe (*.txt *.dat)";
        QTest::newRow("mesh, all meshes")
            << kestrum::TForm1::MeshFilter() << 1 << "Pliki triangulacji (*.off *.ply *.vtk)";
    }

    // The callback reads how the dialog was set up, then accepts it through its accept slot,
    // invoked by name, so that the typed proposed name becomes the answer.
    void fileDialogStartsAsThePickerSays() {
        QFETCH(QString, filter);
        QFETCH(int, selected);
        QFETCH(QString, expected);
        // The temporary directory is empty, so nowy_wynik.txt does not exist. A result only comes
        // back if the dialog was opened in AnyFile mode.
        QTemporaryDir dir;
        QString folder, shownFilter;
        // The starting values differ from what is expected, so the comparisons below fail if the
        // callback never ran.
        QFileDialog::FileMode mode = QFileDialog::ExistingFile;
        // A name that does not exist yet is accepted: the result file is picked this way.
        AnswerModal<QFileDialog>([&](QFileDialog& d) {
            folder = d.directory().absolutePath();
            shownFilter = d.selectedNameFilter();
            mode = d.fileMode();
            QMetaObject::invokeMethod(&d, "accept");
        });
        QtDialogs dialogs;
        const QString chosen =
            dialogs.GetOpenFileName(nullptr, "nowy_wynik.txt", dir.path(), filter, selected);
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        QCOMPARE(shownFilter, expected);
        QCOMPARE(mode, QFileDialog::AnyFile);
        QCOMPARE(chosen, QDir(dir.path()).filePath("nowy_wynik.txt"));
    }

    // Rejecting the dialog yields an empty string, the same answer FakeDialogs gives for a cancel.
    void cancelledFileDialogGivesNothing() {
        AnswerModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
        QtDialogs dialogs;
        QVERIFY(dialogs
                    .GetOpenFileName(nullptr, "x.txt", QDir::tempPath(),
                                     kestrum::TForm1::DataFilter(), 2)
                    .isEmpty());
    }

    // Each row gives the standard button the timer clicks and the value YesNo must return for it.
    void yesNoQuestion_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    void yesNoQuestion() {
        QFETCH(int, button);
        QFETCH(bool, answer);
        QString text;
        // The text is copied before the click, because the click closes the box.
        AnswerModal<QMessageBox>([&](QMessageBox& m) {
            text = m.text();
            m.button(QMessageBox::StandardButton(button))->click();
        });
        QtDialogs dialogs;
        // The question comes from the message catalogue; the comparison below pins its exact
        // Polish wording.
        QCOMPARE(dialogs.YesNo(nullptr, kestrum::Words(kestrum::MsgId::Overwrite)), answer);
        // The line break stays; the carriage return is not shown.
        QCOMPARE(text,
                 QStringLiteral("Plik wynikowy o tej nazwie istnieje\n         Czy nadpisać?"));
    }

    // The text must land in the box's main text and the detail in its informative text. Both are
    // read back before accept closes the box.
    void messageShowsTheDetailUnderTheText() {
        QString text, detail;
        AnswerModal<QMessageBox>([&](QMessageBox& m) {
            text = m.text();
            detail = m.informativeText();
            m.accept();
        });
        QtDialogs dialogs;
        dialogs.MessageBox(nullptr, "Błąd w pliku pomiarowym",
                           "wiersz 3: \"x\": to nie jest poprawna liczba");
        QCOMPARE(text, QStringLiteral("Błąd w pliku pomiarowym"));
        QCOMPARE(detail, QStringLiteral("wiersz 3: \"x\": to nie jest poprawna liczba"));
    }

    // Qt's own texts in the dialogs the window shows are Polish, as the window's own.
    void qtsOwnTextsArePolish() {
        // Without Qt's Polish catalogue, Qt's own buttons and labels stay English. The test then
        // stops here with the message rather than failing further down.
        QVERIFY2(kestrum::LoadPolishQtTexts(*QCoreApplication::instance()),
                 "Qt's Polish translation (qt6-translations-l10n) is not installed");
        QStringList buttons;
        AnswerModal<QMessageBox>([&](QMessageBox& m) {
            // Ampersands mark keyboard accelerators; they are stripped so that only the visible
            // words are compared.
            for (QAbstractButton* b : m.buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            m.button(QMessageBox::No)->click();
        });
        QtDialogs dialogs;
        dialogs.YesNo(nullptr, QStringLiteral("Pytanie"));
        // Sorting makes the check independent of the order in which buttons() lists the buttons.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Nie", "Tak"}));

        QStringList labels, fileButtons;
        AnswerModal<QFileDialog>([&](QFileDialog& d) {
            for (QLabel* l : d.findChildren<QLabel*>())
                labels << l->text().remove(QLatin1Char('&'));
            for (QPushButton* b : d.findChildren<QPushButton*>())
                fileButtons << b->text().remove(QLatin1Char('&'));
            d.reject();
        });
        dialogs.GetOpenFileName(nullptr, "x.txt", QDir::tempPath(), kestrum::TForm1::DataFilter(),
                                2);
        // Only presence is checked, since the file dialog holds many other labels and buttons. On
        // failure the message lists every text that was found.
        QVERIFY2(fileButtons.contains("Anuluj"), qPrintable(fileButtons.join('|')));
        QVERIFY2(labels.contains("Szukaj w:"), qPrintable(labels.join('|')));
        // None of the file dialog's English label texts may remain.
        for (const char* english : {"Look in:", "File name:", "Files of type:"})
            QVERIFY2(!labels.contains(english), qPrintable(labels.join('|')));
    }
};

// QTEST_MAIN supplies a main that creates the application object the dialogs need and runs every
// private slot of TestDialogs in turn.
QTEST_MAIN(TestDialogs)
#include "qt_dialogs.moc"
