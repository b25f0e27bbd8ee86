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

#include "SurveyCopy.h"
#include "gui/Form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString outDir;
    QDir survey;
    if (!kestrum::shots::ParseArgs(argc, argv, outDir, survey)) return 2;

    QTemporaryDir workDir(QDir::temp().filePath(QStringLiteral("kestrum-pomiary-XXXXXX")));
    if (!kestrum::shots::PrepareSurvey(workDir, survey)) return 1;

    kestrum::shots::UnattendedDialogs dialogs;
    kestrum::TForm1 form(&dialogs);
    form.CheckBoxRysujTrojkaty->setChecked(false);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    QTest::qWait(200);

    struct Reading {
        qint64 ms;
        int value;
    };
    std::vector<Reading> readings;
    std::vector<qint64> gaps;
    std::vector<Reading> longWaits;  // waits over 200 ms: when they ended, and how long
    QElapsedTimer stopwatch;
    qint64 previous = 0;
    qint64 nextPhoto = 0;
    int photos = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = stopwatch.elapsed();
        gaps.push_back(now - previous);
        if (now - previous > 200) longWaits.push_back({now, static_cast<int>(now - previous)});
        previous = now;
        readings.push_back({now, form.PostepObliczen->value()});
        if (now >= nextPhoto) {
            const QString name = QStringLiteral("run-%1.png").arg(++photos, 2, 10, QChar('0'));
            form.grab().save(QDir(outDir).filePath(name));
            nextPhoto = now + 4000;
        }
    });
    stopwatch.start();
    timer.start();
    form.BitBtnOK->click();  // returns when the run is over
    timer.stop();
    const qint64 total = stopwatch.elapsed();
    form.grab().save(QDir(outDir).filePath(QStringLiteral("run-end.png")));

    std::sort(gaps.begin(), gaps.end());
    const qint64 longest = gaps.empty() ? total : gaps.back();
    const qint64 typical = gaps.empty() ? total : gaps[gaps.size() * 99 / 100];
    std::printf(
        "run through the window: %.1f s, %zu timer ticks, longest wait %lld ms, "
        "99%% of waits within %lld ms\n",
        static_cast<double>(total) / 1000, gaps.size(), static_cast<long long>(longest),
        static_cast<long long>(typical));
    for (const Reading& d : longWaits)
        std::printf("  a wait of %d ms ended at %.1f s\n", d.value,
                    static_cast<double>(d.ms) / 1000);
    std::printf("gauge (maximum %d) over time:", form.PostepObliczen->maximum());
    // A reading whenever the gauge has moved by a twentieth of its scale, or changed back.
    int printed = -1;
    int changes = 0;
    int previousValue = -1;
    for (const Reading& o : readings) {
        changes += o.value != previousValue;
        previousValue = o.value;
        const int step = std::max(1, form.PostepObliczen->maximum() / 20);
        if (printed < 0 || o.value < printed || o.value - printed >= step) {
            std::printf(" %.1fs:%d", static_cast<double>(o.ms) / 1000, o.value);
            printed = o.value;
        }
    }
    std::printf("\ngauge changes seen: %d; result lines: %zu; photographs: %d\n", changes,
                form.Run().Report.Corrections.size(), photos + 1);
    return dialogs.failed || form.Run().Report.Corrections.empty() ? 1 : 0;
}
