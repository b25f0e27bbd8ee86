// Runs a survey through the main window and watches it as a user would: a timer asks for
// the window's attention every 100 ms while "Licz" runs, notes how long each answer took
// and where the gauge stood, and photographs the window every few seconds. Prints the
// longest wait, the gauge's readings over time, and writes run-NN.png into the folder.
// Messages of the run are printed and make the program fail.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Pomiar.h"
#include "gui/Form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString wyjscie;
    QDir pomiar;
    if (!kestrum::pokaz::Argumenty(argc, argv, wyjscie, pomiar)) return 2;

    QTemporaryDir praca(QDir::temp().filePath(QStringLiteral("kestrum-pomiary-XXXXXX")));
    if (!kestrum::pokaz::PrzygotujPomiar(praca, pomiar)) return 1;

    kestrum::pokaz::Okna okna;
    kestrum::TForm1 form(&okna);
    form.CheckBoxRysujTrojkaty->setChecked(false);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(200);

    struct Odczyt {
        qint64 ms;
        int wskazanie;
    };
    std::vector<Odczyt> odczyty;
    std::vector<qint64> przerwy;
    std::vector<Odczyt> dlugie;  // waits over 200 ms: when they ended, and how long
    QElapsedTimer zegar;
    qint64 poprzedni = 0;
    qint64 nastepneZdjecie = 0;
    int zdjecia = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 teraz = zegar.elapsed();
        przerwy.push_back(teraz - poprzedni);
        if (teraz - poprzedni > 200) dlugie.push_back({teraz, static_cast<int>(teraz - poprzedni)});
        poprzedni = teraz;
        odczyty.push_back({teraz, form.PostepObliczen->value()});
        if (teraz >= nastepneZdjecie) {
            const QString nazwa = QStringLiteral("run-%1.png").arg(++zdjecia, 2, 10, QChar('0'));
            form.grab().save(QDir(wyjscie).filePath(nazwa));
            nastepneZdjecie = teraz + 4000;
        }
    });
    zegar.start();
    timer.start();
    form.BitBtnOK->click();  // returns when the run is over
    timer.stop();
    const qint64 calosc = zegar.elapsed();
    form.grab().save(QDir(wyjscie).filePath(QStringLiteral("run-end.png")));

    std::sort(przerwy.begin(), przerwy.end());
    const qint64 najdluzsza = przerwy.empty() ? calosc : przerwy.back();
    const qint64 typowa = przerwy.empty() ? calosc : przerwy[przerwy.size() * 99 / 100];
    std::printf(
        "run through the window: %.1f s, %zu timer ticks, longest wait %lld ms, "
        "99%% of waits within %lld ms\n",
        static_cast<double>(calosc) / 1000, przerwy.size(), static_cast<long long>(najdluzsza),
        static_cast<long long>(typowa));
    for (const Odczyt& d : dlugie)
        std::printf("  a wait of %d ms ended at %.1f s\n", d.wskazanie,
                    static_cast<double>(d.ms) / 1000);
    std::printf("gauge (maximum %d) over time:", form.PostepObliczen->maximum());
    // A reading whenever the gauge has moved by a twentieth of its scale, or changed back.
    int wydrukowane = -1;
    int zmiany = 0;
    int poprzednie = -1;
    for (const Odczyt& o : odczyty) {
        zmiany += o.wskazanie != poprzednie;
        poprzednie = o.wskazanie;
        const int krok = std::max(1, form.PostepObliczen->maximum() / 20);
        if (wydrukowane < 0 || o.wskazanie < wydrukowane || o.wskazanie - wydrukowane >= krok) {
            std::printf(" %.1fs:%d", static_cast<double>(o.ms) / 1000, o.wskazanie);
            wydrukowane = o.wskazanie;
        }
    }
    std::printf("\ngauge changes seen: %d; result lines: %zu; photographs: %d\n", zmiany,
                form.Run().Corrections.size(), zdjecia + 1);
    return okna.bledy || form.Run().Corrections.empty() ? 1 : 0;
}
