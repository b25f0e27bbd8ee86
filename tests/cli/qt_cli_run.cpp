// kestrum-cli as a user meets it: its version and help, outputs that would overwrite an
// input, the mesh and map formats its file names ask for, output folders checked before the
// computation, messages about numbers given as options, and the warning for stations that
// no triangle reaches.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "cli/CliProcess.h"

using kestrum::testing::Uruchom;
using kestrum::testing::Wynik;

namespace {

const QString kPrzyklad = QStringLiteral(KESTRUM_EXAMPLES_DIR);

QByteArray Czytaj(const QString& sciezka) {
    QFile f(sciezka);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak pliku>");
}

void Zapisz(const QString& sciezka, const QByteArray& bajty) {
    QFile f(sciezka);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bajty);
}

// Bytes and modification time, to tell a file left alone.
struct Odcisk {
    QByteArray bajty;
    long long mtime = 0;
    bool operator==(const Odcisk&) const = default;
};
Odcisk OdciskPliku(const QString& sciezka) {
    struct stat st {};
    ::stat(QFile::encodeName(sciezka).constData(), &st);
    return {Czytaj(sciezka),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// The sample survey copied into a folder of the test's own.
struct Pomiar {
    QTemporaryDir dir;
    Pomiar() {
        for (const char* plik : {"stations.txt", "terrain.txt", "terrain_grid.off"})
            QFile::copy(kPrzyklad + '/' + plik, dir.filePath(plik));
    }
    QString operator()(const QString& nazwa) const { return dir.filePath(nazwa); }
};

}  // namespace

class TestCliRun : public QObject {
    Q_OBJECT

  private slots:
    void versionAndHelpNeedNoDisplay() {
        QTemporaryDir dir;
        const QString wersja = QStringLiteral(KESTRUM_VERSION);
        Wynik w = Uruchom({"--version"}, dir.path());
        QCOMPARE(w.kod, 0);
        QCOMPARE(w.wyjscie, ("kestrum-cli " + wersja + "\n").toUtf8());
#ifdef KESTRUM_GUI_EXE
        // A platform that does not exist would abort the window program if it started Qt.
        const QString okno = QStringLiteral(KESTRUM_GUI_EXE);
        w = Uruchom({"--version"}, dir.path(), "no-such-platform", okno);
        QCOMPARE(w.kod, 0);
        QCOMPARE(w.wyjscie, ("kestrum " + wersja + "\n").toUtf8());
        w = Uruchom({"--help"}, dir.path(), "no-such-platform", okno);
        QCOMPARE(w.kod, 0);
        QVERIFY2(w.wyjscie.contains("Użycie: kestrum"), w.wyjscie.constData());
        QVERIFY(w.wyjscie.contains("--version"));
#endif
    }

    // By its own path, another spelling of it, a symbolic link or a hard link: an input is
    // never the result, with --overwrite too, and stays as it was.
    void anInputIsNeverTheResult_data() {
        QTest::addColumn<QString>("wejscie");  // --stations, --terrain or --mesh
        QTest::addColumn<QString>("jak");
        QTest::addColumn<bool>("nadpisz");
        for (const char* wejscie : {"--stations", "--terrain", "--mesh"}) {
            for (const char* jak : {"same path", "relative", "symbolic link", "hard link"}) {
                for (bool nadpisz : {false, true}) {
                    QTest::addRow("%s, %s%s", wejscie, jak, nadpisz ? ", --overwrite" : "")
                        << wejscie << jak << nadpisz;
                }
            }
        }
    }
    void anInputIsNeverTheResult() {
        QFETCH(QString, wejscie);
        QFETCH(QString, jak);
        QFETCH(bool, nadpisz);
        Pomiar p;
        const bool siatka = wejscie == "--mesh";
        const QString plik = p(wejscie == "--stations" ? "stations.txt"
                               : siatka                ? "terrain_grid.off"
                                                       : "terrain.txt");
        QString wynik = plik;
        if (jak == "relative") {
            wynik = "../" + QFileInfo(p.dir.path()).fileName() + "/./" + QFileInfo(plik).fileName();
        } else if (jak == "symbolic link") {
            wynik = p("link.txt");
            QVERIFY(QFile::link(plik, wynik));
        } else if (jak == "hard link") {
            wynik = p("hard.txt");
            QCOMPARE(
                ::link(QFile::encodeName(plik).constData(), QFile::encodeName(wynik).constData()),
                0);
        }
        const Odcisk przed = OdciskPliku(plik);
        QStringList argumenty = {"--stations",
                                 p("stations.txt"),
                                 siatka ? "--mesh" : "--terrain",
                                 siatka ? p("terrain_grid.off") : p("terrain.txt"),
                                 "--out",
                                 wynik};
        if (nadpisz) argumenty << "--overwrite";
        const Wynik w = Uruchom(argumenty, p.dir.path());
        QCOMPARE(w.kod, 1);
        QVERIFY2(w.bledy.contains("Plik wynikowy jest jednym z plików wejściowych:"),
                 w.bledy.constData());
        QVERIFY(OdciskPliku(plik) == przed);
    }

    // Nor is a mesh or a map written after the run.
    void aSavedMeshOrMapIsNeverAnInput() {
        Pomiar p;
        QVERIFY(QFile::copy(p("stations.txt"), p("stacje.png")));
        const Odcisk siatka = OdciskPliku(p("terrain_grid.off"));
        const Odcisk stacje = OdciskPliku(p("stacje.png"));
        Wynik w = Uruchom({"--stations", p("stations.txt"), "--mesh", p("terrain_grid.off"),
                           "--out", p("wynik.txt"), "--save-mesh", "./terrain_grid.off"},
                          p.dir.path());
        QCOMPARE(w.kod, 1);
        QVERIFY2(w.bledy.contains("--save-mesh"), w.bledy.constData());
        w = Uruchom({"--stations", p("stacje.png"), "--mesh", p("terrain_grid.off"), "--out",
                     p("wynik.txt"), "--map", p("stacje.png")},
                    p.dir.path());
        QCOMPARE(w.kod, 1);
        QVERIFY2(w.bledy.contains("--map"), w.bledy.constData());
        QVERIFY(OdciskPliku(p("terrain_grid.off")) == siatka);
        QVERIFY(OdciskPliku(p("stacje.png")) == stacje);
        QVERIFY(!QFile::exists(p("wynik.txt")));
    }

    // --save-mesh writes the format its extension names, which --mesh reads back to the
    // very same result file.
    void theSavedMeshFollowsItsExtension_data() {
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QByteArray>("naglowek");  // empty: refused
        QTest::newRow("off") << "siatka.off" << QByteArray("OFF\n");
        QTest::newRow("ply") << "siatka.ply" << QByteArray("ply\n");
        QTest::newRow("vtk") << "siatka.vtk" << QByteArray("# vtk DataFile");
        QTest::newRow("VTK") << "SIATKA.VTK" << QByteArray("# vtk DataFile");
        QTest::newRow("txt") << "siatka.txt" << QByteArray();
        QTest::newRow("stl") << "siatka.stl" << QByteArray();
    }
    void theSavedMeshFollowsItsExtension() {
        QFETCH(QString, nazwa);
        QFETCH(QByteArray, naglowek);
        Pomiar p;
        const Wynik w =
            Uruchom({"--stations", p("stations.txt"), "--terrain", p("terrain.txt"), "--out",
                     p("wynik1.txt"), "--flat-radius", "5", "--save-mesh", p(nazwa)},
                    p.dir.path());
        if (naglowek.isEmpty()) {
            QCOMPARE(w.kod, 2);
            QVERIFY2(w.bledy.contains("--save-mesh"), w.bledy.constData());
            QVERIFY(!QFile::exists(p("wynik1.txt")));
            QVERIFY(!QFile::exists(p(nazwa)));
            return;
        }
        QVERIFY2(w.kod == 0, w.bledy.constData());
        QVERIFY(Czytaj(p(nazwa)).startsWith(naglowek));
        const Wynik znowu =
            Uruchom({"--stations", p("stations.txt"), "--mesh", p(nazwa), "--out", p("wynik2.txt")},
                    p.dir.path());
        QVERIFY2(znowu.kod == 0, znowu.bledy.constData());
        QCOMPARE(Czytaj(p("wynik2.txt")), Czytaj(p("wynik1.txt")));
    }

    // A folder that is not there is found before hours of computing, for every output.
    void outputFoldersAreCheckedBeforeTheRun_data() {
        QTest::addColumn<QString>("opcja");
        QTest::newRow("result") << "--out";
        QTest::newRow("mesh") << "--save-mesh";
        QTest::newRow("map") << "--map";
    }
    void outputFoldersAreCheckedBeforeTheRun() {
        QFETCH(QString, opcja);
        Pomiar p;
        const QString brak = p(opcja == "--map" ? "brak/mapa.png" : "brak/plik.off");
        QStringList argumenty = {"--stations", p("stations.txt"), "--terrain", p("terrain.txt")};
        if (opcja != "--out") argumenty << "--out" << p("wynik.txt");
        argumenty << opcja << brak;
        const Wynik w = Uruchom(argumenty, p.dir.path());
        QCOMPARE(w.kod, 1);
        QVERIFY2(w.bledy.contains("nie ma folderu"), w.bledy.constData());
        QVERIFY2(!w.bledy.contains("Liczę"), "no stage of the run started");
        QVERIFY(!QFile::exists(p("wynik.txt")));
    }

    // Numbers given as options are named as options, and impossible radii are refused
    // with their own messages before anything is read.
    void numberMessagesNameTheOptions_data() {
        QTest::addColumn<QStringList>("opcje");
        QTest::addColumn<QString>("komunikat");
        QTest::newRow("density") << QStringList{"--density", "2,67"}
                                 << "Błąd konwersji gęstości podanej w --density na liczbę";
        QTest::newRow("radius") << QStringList{"--radius", "abc"}
                                << "Błąd konwersji promienia podanego w --radius na liczbę";
        QTest::newRow("flat radius")
            << QStringList{"--flat-radius", "x"}
            << "Błąd konwersji promienia do wypłaszczenia podanego w --flat-radius na liczbę";
        QTest::newRow("radius 0") << QStringList{"--radius", "0"}
                                  << "Promień sczytywania poprawki musi być większy od zera";
        QTest::newRow("radius negative") << QStringList{"--radius", "-50", "--flat-radius", "-60"}
                                         << "Promień sczytywania poprawki musi być większy od zera";
        QTest::newRow("flat radius negative")
            << QStringList{"--flat-radius", "-1"} << "Promień do wypłaszczenia nie może być ujemny";
    }
    void numberMessagesNameTheOptions() {
        QFETCH(QStringList, opcje);
        QFETCH(QString, komunikat);
        Pomiar p;
        // A station file that cannot be read shows that nothing was read before the check.
        Zapisz(p("stations.txt"), "to nie są stacje\n");
        const Wynik w = Uruchom(QStringList{"--stations", p("stations.txt"), "--terrain",
                                            p("terrain.txt"), "--out", p("wynik.txt")}
                                    << opcje,
                                p.dir.path());
        QCOMPARE(w.kod, 1);
        QCOMPARE(QString::fromUtf8(w.bledy).trimmed(), komunikat);
        QVERIFY(!QFile::exists(p("wynik.txt")));
    }

    // Stations that no triangle reaches keep their line and value, and are named on standard
    // error; the run still succeeds.
    void stationsWithoutTrianglesAreNamed() {
        Pomiar p;
        // x and y swapped, as a user may give them: no station lies on the terrain.
        QByteArray zamienione;
        for (const QByteArray& linia : Czytaj(p("stations.txt")).split('\n')) {
            const QList<QByteArray> pola = linia.simplified().split(' ');
            if (pola.size() < 5) continue;
            zamienione +=
                pola[0] + ' ' + pola[2] + ' ' + pola[1] + ' ' + pola[3] + ' ' + pola[4] + '\n';
        }
        Zapisz(p("zamienione.txt"), zamienione);
        Wynik w = Uruchom({"--stations", p("zamienione.txt"), "--mesh", p("terrain_grid.off"),
                           "--out", p("wynik.txt")},
                          p.dir.path());
        QVERIFY2(w.kod == 0, w.bledy.constData());
        const QByteArray wynik = Czytaj(p("wynik.txt"));
        QCOMPARE(wynik.count('\n'), 20);
        QCOMPARE(wynik.count("  0.000000\r\n"), 20);
        QVERIFY2(w.bledy.contains("Uwaga: 20 stacji z 20 bez trójkąta w promieniu sczytywania"),
                 w.bledy.constData());
        const QByteArray pierwsze = zamienione.left(zamienione.indexOf(' '));
        QVERIFY(w.bledy.contains(": " + pierwsze + ", "));
        QVERIFY(w.bledy.contains(" i 10 innych"));

        // One station off the terrain among the others: it alone is named.
        Zapisz(p("jedna.txt"), Czytaj(p("stations.txt")) + "999 10 20 100 1\n");
        w = Uruchom({"--stations", p("jedna.txt"), "--mesh", p("terrain_grid.off"), "--out",
                     p("wynik.txt"), "--overwrite"},
                    p.dir.path());
        QVERIFY2(w.kod == 0, w.bledy.constData());
        QCOMPARE(QString::fromUtf8(w.bledy).trimmed(),
                 QStringLiteral("Uwaga: 1 stacja z 21 bez trójkąta w promieniu sczytywania "
                                "(poprawka 0): 999"));

        // None: nothing is said.
        w = Uruchom({"--stations", p("stations.txt"), "--mesh", p("terrain_grid.off"), "--out",
                     p("wynik.txt"), "--overwrite"},
                    p.dir.path());
        QCOMPARE(w.kod, 0);
        QCOMPARE(w.bledy, QByteArray());
    }
};

QTEST_MAIN(TestCliRun)
#include "qt_cli_run.moc"
