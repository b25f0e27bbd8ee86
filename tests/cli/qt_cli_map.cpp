// kestrum-cli --map, run as a program: the picture it writes, its size, and what happens
// when the size is wrong or the picture cannot be written. The program runs without a
// display and without any Qt platform chosen.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "cli/CliProcess.h"
#include "data/TextNumbers.h"
#include "engine/Engine.h"
#include "map/CorrectionMap.h"
#include "words/Words.h"

namespace {

using kestrum::testing::Outcome;
using kestrum::testing::RunProgram;

// The folder of the bundled examples, fixed when the test is built.
const QString kExample = QStringLiteral(KESTRUM_EXAMPLES_DIR);

// The survey options; each test appends its own map options to them.
QStringList SurveyArgs(const QString& result) {
    return {QStringLiteral("--stations"), kExample + QStringLiteral("/stations.txt"),
            QStringLiteral("--mesh"),     kExample + QStringLiteral("/terrain_grid.off"),
            QStringLiteral("--out"),      result};
}

// Returns −1 for a missing file. It counts newline bytes, so a last line without a newline is not
// counted.
int LineCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(f.readAll().count('\n'));
}

// The run of the batch command, in this process, with the command's defaults.
class QuietHost : public kestrum::RunHost {
  public:
    // Only the words of the message go to the Qt warning output; the detail is dropped.
    void Message(const kestrum::Msg& msg, const kestrum::Detail&) override {
        qWarning("%s", qUtf8Printable(kestrum::Words(msg)));
    }
    // Any question, an overwrite included, is answered no.
    bool AskYesNo(const kestrum::Msg&) override { return false; }
};

}  // namespace

class TestCliMap : public QObject {
    Q_OBJECT

  private slots:
    void theMapIsWhatTheDrawingGives() {
        QTemporaryDir dir;
        const QString result = dir.filePath(QStringLiteral("wynik.txt"));
        const QString png = dir.filePath(QStringLiteral("mapa.png"));
        const Outcome w = RunProgram(SurveyArgs(result) << QStringLiteral("--map") << png
                                                        << QStringLiteral("--map-size")
                                                        << QStringLiteral("800x600"),
                                     dir.path());
        // If the run fails, the program's standard error becomes the failure text.
        QVERIFY2(w.code == 0, w.err.constData());
        QCOMPARE(LineCount(result), 20);
        QImageReader reader(png);
        QCOMPARE(reader.format(), QByteArray("png"));
        // The PNG is decoded into RGB32 so it can be compared pixel by pixel with the map drawn in
        // this process.
        const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(800, 600));

        // The same survey run and drawn here gives the very same picture.
        const kestrum::RunInputs in =
            kestrum::RunInputs::ForFiles((kExample + "/stations.txt").toStdString(),
                                         (kExample + "/terrain_grid.off").toStdString(), true,
                                         dir.filePath("tutaj.txt").toStdString());
        kestrum::Engine run;
        QuietHost host;
        QCOMPARE(run.Licz(in, host), kestrum::RunOutcome::Completed);
        // The stations file name is passed as "stations.txt", as the program received it.
        const kestrum::CorrectionMap map(kestrum::MapDataOf(run, QStringLiteral("stations.txt")));
        QCOMPARE(map.Image(QSize(800, 600)), image);
    }

    void theDefaultSize() {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("mapa.png"));
        const Outcome w = RunProgram(SurveyArgs(dir.filePath(QStringLiteral("wynik.txt")))
                                         << QStringLiteral("--map") << png,
                                     dir.path());
        QVERIFY2(w.code == 0, w.err.constData());
        // QImageReader::size reads only the header, giving the 1600 x 1200 default.
        QCOMPARE(QImageReader(png).size(), QSize(1600, 1200));
    }

    void aBadSizeIsAUsageError_data() {
        QTest::addColumn<QStringList>("args");
        const QString png = QStringLiteral("mapa.png");
        QTest::newRow("no height") << QStringList{"--map", png, "--map-size", "800"};
        QTest::newRow("too small") << QStringList{"--map", png, "--map-size", "800x50"};
        QTest::newRow("too large") << QStringList{"--map", png, "--map-size", "20000x600"};
        QTest::newRow("not numbers") << QStringList{"--map", png, "--map-size", "axb"};
        QTest::newRow("three numbers") << QStringList{"--map", png, "--map-size", "800x600x3"};
        QTest::newRow("no value") << QStringList{"--map", png, "--map-size"};
        QTest::newRow("size without map") << QStringList{"--map-size", "800x600"};
        QTest::newRow("map without file") << QStringList{"--map"};
    }
    void aBadSizeIsAUsageError() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        // The result name is relative to the working folder, which is the temporary dir.
        const Outcome w = RunProgram(SurveyArgs(QStringLiteral("wynik.txt")) << args, dir.path());
        QCOMPARE(w.code, 2);
        QVERIFY2(w.err.contains("--map"), w.err.constData());
        // An empty folder proves the options are checked before anything is written, the result
        // file included.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Found out before the computation, not after it.
    void aMapThatCannotBeWrittenFailsTheCommand() {
        QTemporaryDir dir;
        const QString result = dir.filePath(QStringLiteral("wynik.txt"));
        // The folder brak does not exist, so the picture cannot be written there.
        const QString png = dir.filePath(QStringLiteral("brak/mapa.png"));
        const Outcome w =
            RunProgram(SurveyArgs(result) << QStringLiteral("--map") << png, dir.path());
        QCOMPARE(w.code, 1);
        QVERIFY2(w.err.contains("nie ma folderu"), w.err.constData());
        QVERIFY(w.err.contains(png.toUtf8()));
        // The run stops before computing, so no result file is written either.
        QVERIFY(!QFile::exists(result));
    }

    void theMapFormatFollowsTheExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");  // empty: refused
        QTest::newRow("png") << "mapa.png" << QByteArray("png");
        // The extension is matched without regard to case.
        QTest::newRow("PNG") << "MAPA.PNG" << QByteArray("png");
        QTest::newRow("jpg") << "mapa.jpg" << QByteArray("jpeg");
        QTest::newRow("jpeg") << "mapa.jpeg" << QByteArray("jpeg");
        // Any extension other than png, jpg or jpeg is a usage error (exit code 2), like a bad
        // size.
        QTest::newRow("gif") << "mapa.gif" << QByteArray();
        QTest::newRow("none") << "mapa" << QByteArray();
    }
    void theMapFormatFollowsTheExtension() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QTemporaryDir dir;
        const QString result = dir.filePath(QStringLiteral("wynik.txt"));
        const QString image = dir.filePath(name);
        const Outcome w = RunProgram(SurveyArgs(result) << QStringLiteral("--map") << image
                                                        << QStringLiteral("--map-size")
                                                        << QStringLiteral("300x200"),
                                     dir.path());
        if (format.isEmpty()) {
            QCOMPARE(w.code, 2);
            QVERIFY2(w.err.contains("--map"), w.err.constData());
            QVERIFY(QDir(dir.path()).isEmpty());
            return;
        }
        QVERIFY2(w.code == 0, w.err.constData());
        QImageReader reader(image);
        // The format is taken from the written bytes, not from the name, so this checks what was
        // actually encoded.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), QSize(300, 200));
    }

    void aStoppedRunDrawsNoMap() {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("mapa.png"));
        const Outcome w = RunProgram(
            {QStringLiteral("--stations"), QStringLiteral("brak.txt"), QStringLiteral("--mesh"),
             kExample + "/terrain_grid.off", QStringLiteral("--out"), QStringLiteral("wynik.txt"),
             QStringLiteral("--map"), png},
            dir.path());
        QCOMPARE(w.code, 1);
        QVERIFY(!QFile::exists(png));
    }

    void withoutMapQtIsNeverStarted() {
        // A platform that does not exist would abort any Qt application.
        QTemporaryDir dir;
        const Outcome w = RunProgram(SurveyArgs(dir.filePath(QStringLiteral("wynik.txt"))),
                                     dir.path(), QStringLiteral("no-such-platform"));
        QVERIFY2(w.code == 0, w.err.constData());
        QCOMPARE(LineCount(dir.filePath(QStringLiteral("wynik.txt"))), 20);
    }

    void helpNamesTheMapOptions() {
        QTemporaryDir dir;
        Outcome w = RunProgram({QStringLiteral("--help")}, dir.path());
        QCOMPARE(w.code, 0);
        QVERIFY(w.out.contains("--map PLIK"));
        QVERIFY(w.out.contains("--map-size SxW"));
        // RunProgram clears the language variables and sets LANG to C.UTF-8, so the first call
        // gets the default Polish help text. LANGUAGE=en switches it to English.
        w = RunProgram({QStringLiteral("--help")}, dir.path(), QString(),
                       QStringLiteral(KESTRUM_CLI), QStringLiteral("en"));
        QCOMPARE(w.code, 0);
        QVERIFY(w.out.contains("--map FILE"));
        QVERIFY(w.out.contains("--map-size WxH"));
    }
};

QTEST_MAIN(TestCliMap)
#include "qt_cli_map.moc"
