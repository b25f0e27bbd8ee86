// kestrum-cli as a user meets it: its version and help, outputs that would overwrite an
// input, the mesh and map formats its file names ask for, output folders checked before the
// computation, messages about numbers given as options, the warning for stations that no
// triangle reaches, and the exit status of each kind of failure.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "cli/CliProcess.h"

using kestrum::testing::Outcome;
using kestrum::testing::RunProgram;

namespace {

const QString kExample = QStringLiteral(KESTRUM_EXAMPLES_DIR);

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak pliku>");
}

// Standard error here is a pipe, so it ends with the summary line of the stations: what
// comes before it when that line is there as expected, else all of it (and a comparison
// fails).
QByteArray BeforeSummary(const QByteArray& err, int stations, int warnings) {
    const QRegularExpression line(
        QStringLiteral("koniec: %1 z %1 stacji w \\d+:\\d\\d, ostrzeżeń: %2\n$")
            .arg(stations)
            .arg(warnings));
    const QString text = QString::fromUtf8(err);
    const QRegularExpressionMatch m = line.match(text);
    return m.hasMatch() ? text.left(m.capturedStart()).toUtf8() : err;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Bytes and modification time, to tell a file left alone.
struct Fingerprint {
    QByteArray bytes;
    long long mtime = 0;
    bool operator==(const Fingerprint&) const = default;
};
Fingerprint FingerprintOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {ReadFile(path),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// The sample survey copied into a folder of the test's own.
struct SurveyCopy {
    QTemporaryDir dir;
    SurveyCopy() {
        for (const char* file : {"stations.txt", "terrain.txt", "terrain_grid.off"})
            QFile::copy(kExample + '/' + file, dir.filePath(file));
    }
    QString operator()(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

class TestCliRun : public QObject {
    Q_OBJECT

  private slots:
    void versionAndHelpNeedNoDisplay() {
        QTemporaryDir dir;
        const QString version = QStringLiteral(KESTRUM_VERSION);
        Outcome w = RunProgram({"--version"}, dir.path());
        QCOMPARE(w.code, 0);
        QCOMPARE(w.out, ("kestrum-cli " + version + "\n").toUtf8());
#ifdef KESTRUM_GUI_EXE
        // A platform that does not exist would abort the window program if it started Qt.
        const QString guiProgram = QStringLiteral(KESTRUM_GUI_EXE);
        w = RunProgram({"--version"}, dir.path(), "no-such-platform", guiProgram);
        QCOMPARE(w.code, 0);
        QCOMPARE(w.out, ("kestrum " + version + "\n").toUtf8());
        w = RunProgram({"--help"}, dir.path(), "no-such-platform", guiProgram);
        QCOMPARE(w.code, 0);
        QVERIFY2(w.out.contains("Użycie: kestrum"), w.out.constData());
        QVERIFY(w.out.contains("--version"));
#endif
    }

    // By its own path, another spelling of it, a symbolic link or a hard link: an input is
    // never the result, with --overwrite too, and stays as it was.
    // Polish unless English is asked for, the gettext way; every text from the catalogues.
    void theCommandLineSpeaksTheLanguageAsked_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("english");
        QTest::newRow("default") << QString() << false;
        QTest::newRow("LANGUAGE=en") << "en" << true;
        QTest::newRow("LANGUAGE=de:en_GB") << "de:en_GB" << true;
        QTest::newRow("LANGUAGE=pl") << "pl" << false;
        QTest::newRow("LANGUAGE=de") << "de" << false;
    }

    void theCommandLineSpeaksTheLanguageAsked() {
        QFETCH(QString, language);
        QFETCH(bool, english);
        const auto said = [english](const char* pl, const char* en) {
            return QByteArray(english ? en : pl);
        };
        QTemporaryDir dir;
        const QString cli = QStringLiteral(KESTRUM_CLI);
        Outcome w = RunProgram({"--help"}, dir.path(), QString(), cli, language);
        QCOMPARE(w.code, 0);
        QVERIFY2(w.out.startsWith(said("Użycie: kestrum-cli --stations PLIK",
                                       "Usage: kestrum-cli --stations FILE")),
                 w.out.constData());
        QVERIFY2(w.out.contains(said("  --overwrite         zastąp istniejący plik wynikowy\n",
                                     "  --overwrite         replace an existing result file\n")),
                 w.out.constData());
        QVERIFY2(w.out.contains(said("Kod wyjścia: 0", "Exit status: 0")), w.out.constData());

        w = RunProgram({"--bogus"}, dir.path(), QString(), cli, language);
        QCOMPARE(w.code, 2);
        QCOMPARE(w.err, said("kestrum-cli: nieznany argument '--bogus'\n"
                             "Spróbuj 'kestrum-cli --help'.\n",
                             "kestrum-cli: unknown argument '--bogus'\n"
                             "Try 'kestrum-cli --help'.\n"));

        // An existing result without --overwrite: a refusal naming the option, no question.
        SurveyCopy p;
        QFile earlier(p("wynik.txt"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
        earlier.close();
        w = RunProgram({"--stations", p("stations.txt"), "--terrain", p("terrain.txt"), "--out",
                        p("wynik.txt")},
                       p.dir.path(), QString(), cli, language);
        QCOMPARE(w.code, 1);
        const QByteArray refusal =
            (english
                 ? "The file " + p("wynik.txt") + " exists (--out); only --overwrite replaces it\n"
                 : "Plik " + p("wynik.txt") + " istnieje (--out); zastąpi go dopiero --overwrite\n")
                .toUtf8();
        QVERIFY2(w.err.endsWith(refusal), w.err.constData());
        QVERIFY2(!w.err.contains("nadpisać") && !w.err.contains("Overwrite it?"),
                 w.err.constData());
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier\r\n"));

        // The run's own message about a number names the option, not the window's edit.
        w = RunProgram({"--stations", p("stations.txt"), "--terrain", p("terrain.txt"), "--out",
                        p("nowy.txt"), "--density", "2,67"},
                       p.dir.path(), QString(), cli, language);
        // A mistake on the command line: found before anything is read, with the usage hint.
        QCOMPARE(w.code, 2);
        QVERIFY2(w.err.contains(said("Błąd konwersji gęstości podanej w --density na liczbę\n",
                                     "The density given in --density is not a number\n")),
                 w.err.constData());
    }

    void anInputIsNeverTheResult_data() {
        QTest::addColumn<QString>("input");  // --stations, --terrain or --mesh
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("overwrite");
        for (const char* input : {"--stations", "--terrain", "--mesh"}) {
            for (const char* how : {"same path", "relative", "symbolic link", "hard link"}) {
                for (bool overwrite : {false, true}) {
                    QTest::addRow("%s, %s%s", input, how, overwrite ? ", --overwrite" : "")
                        << input << how << overwrite;
                }
            }
        }
    }
    void anInputIsNeverTheResult() {
        QFETCH(QString, input);
        QFETCH(QString, how);
        QFETCH(bool, overwrite);
        SurveyCopy p;
        const bool mesh = input == "--mesh";
        const QString file = p(input == "--stations" ? "stations.txt"
                               : mesh                ? "terrain_grid.off"
                                                     : "terrain.txt");
        QString result = file;
        if (how == "relative") {
            result =
                "../" + QFileInfo(p.dir.path()).fileName() + "/./" + QFileInfo(file).fileName();
        } else if (how == "symbolic link") {
            result = p("link.txt");
            QVERIFY(QFile::link(file, result));
        } else if (how == "hard link") {
            result = p("hard.txt");
            QCOMPARE(
                ::link(QFile::encodeName(file).constData(), QFile::encodeName(result).constData()),
                0);
        }
        const Fingerprint before = FingerprintOf(file);
        QStringList args = {"--stations",
                            p("stations.txt"),
                            mesh ? "--mesh" : "--terrain",
                            mesh ? p("terrain_grid.off") : p("terrain.txt"),
                            "--out",
                            result};
        if (overwrite) args << "--overwrite";
        const Outcome w = RunProgram(args, p.dir.path());
        QCOMPARE(w.code, 2);
        // The window's text ends with the colon; the terminal puts a space before the name.
        QVERIFY2(
            w.err.contains(("Plik wynikowy jest jednym z plików wejściowych: " + result).toUtf8()),
            w.err.constData());
        QVERIFY(FingerprintOf(file) == before);
    }

    // Nor is a mesh or a map written after the run.
    void aSavedMeshOrMapIsNeverAnInput() {
        SurveyCopy p;
        QVERIFY(QFile::copy(p("stations.txt"), p("stacje.png")));
        const Fingerprint mesh = FingerprintOf(p("terrain_grid.off"));
        const Fingerprint stations = FingerprintOf(p("stacje.png"));
        Outcome w = RunProgram({"--stations", p("stations.txt"), "--mesh", p("terrain_grid.off"),
                                "--out", p("wynik.txt"), "--save-mesh", "./terrain_grid.off"},
                               p.dir.path());
        QCOMPARE(w.code, 2);
        QVERIFY2(w.err.contains("--save-mesh"), w.err.constData());
        w = RunProgram({"--stations", p("stacje.png"), "--mesh", p("terrain_grid.off"), "--out",
                        p("wynik.txt"), "--map", p("stacje.png")},
                       p.dir.path());
        QCOMPARE(w.code, 2);
        QVERIFY2(w.err.contains("--map"), w.err.constData());
        QVERIFY(FingerprintOf(p("terrain_grid.off")) == mesh);
        QVERIFY(FingerprintOf(p("stacje.png")) == stations);
        QVERIFY(!QFile::exists(p("wynik.txt")));
    }

    // --save-mesh writes the format its extension names, which --mesh reads back to the
    // very same result file.
    void theSavedMeshFollowsItsExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("header");  // empty: refused
        QTest::newRow("off") << "siatka.off" << QByteArray("OFF\n");
        QTest::newRow("ply") << "siatka.ply" << QByteArray("ply\n");
        QTest::newRow("vtk") << "siatka.vtk" << QByteArray("# vtk DataFile");
        QTest::newRow("VTK") << "SIATKA.VTK" << QByteArray("# vtk DataFile");
        QTest::newRow("txt") << "siatka.txt" << QByteArray();
        QTest::newRow("stl") << "siatka.stl" << QByteArray();
    }
    void theSavedMeshFollowsItsExtension() {
        QFETCH(QString, name);
        QFETCH(QByteArray, header);
        SurveyCopy p;
        const Outcome w =
            RunProgram({"--stations", p("stations.txt"), "--terrain", p("terrain.txt"), "--out",
                        p("wynik1.txt"), "--flat-radius", "5", "--save-mesh", p(name)},
                       p.dir.path());
        if (header.isEmpty()) {
            QCOMPARE(w.code, 2);
            QVERIFY2(w.err.contains("--save-mesh"), w.err.constData());
            QVERIFY(!QFile::exists(p("wynik1.txt")));
            QVERIFY(!QFile::exists(p(name)));
            return;
        }
        QVERIFY2(w.code == 0, w.err.constData());
        QVERIFY(ReadFile(p(name)).startsWith(header));
        const Outcome again = RunProgram(
            {"--stations", p("stations.txt"), "--mesh", p(name), "--out", p("wynik2.txt")},
            p.dir.path());
        QVERIFY2(again.code == 0, again.err.constData());
        QCOMPARE(ReadFile(p("wynik2.txt")), ReadFile(p("wynik1.txt")));
    }

    // A folder that is not there is found before hours of computing, for every output.
    void outputFoldersAreCheckedBeforeTheRun_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("result") << "--out";
        QTest::newRow("mesh") << "--save-mesh";
        QTest::newRow("map") << "--map";
    }
    void outputFoldersAreCheckedBeforeTheRun() {
        QFETCH(QString, option);
        SurveyCopy p;
        const QString missing = p(option == "--map" ? "brak/mapa.png" : "brak/plik.off");
        QStringList args = {"--stations", p("stations.txt"), "--terrain", p("terrain.txt")};
        if (option != "--out") args << "--out" << p("wynik.txt");
        args << option << missing;
        const Outcome w = RunProgram(args, p.dir.path());
        QCOMPARE(w.code, 1);
        QVERIFY2(w.err.contains("nie ma folderu"), w.err.constData());
        QVERIFY2(!w.err.contains("Liczę"), "no stage of the run started");
        QVERIFY(!QFile::exists(p("wynik.txt")));
    }

    // Numbers given as options are named as options, and impossible radii are refused
    // with their own messages before anything is read, as mistakes on the command line.
    void numberMessagesNameTheOptions_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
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
        QTest::newRow("flat radius beyond the reading radius")
            << QStringList{"--flat-radius", "50"}
            << "Promierń pominięcia większy od promienia sczytywania";
    }
    void numberMessagesNameTheOptions() {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        SurveyCopy p;
        // A station file that cannot be read shows that nothing was read before the check.
        WriteFile(p("stations.txt"), "to nie są stacje\n");
        const Outcome w = RunProgram(QStringList{"--stations", p("stations.txt"), "--terrain",
                                                 p("terrain.txt"), "--out", p("wynik.txt")}
                                         << options,
                                     p.dir.path());
        QCOMPARE(w.code, 2);
        QCOMPARE(QString::fromUtf8(w.err).section('\n', 0, 0), "kestrum-cli: " + message);
        QVERIFY(!QFile::exists(p("wynik.txt")));
    }

    // Stations that no triangle reaches keep their line and value, and are named on standard
    // error; the run still succeeds.
    void stationsWithoutTrianglesAreNamed() {
        SurveyCopy p;
        // x and y swapped, as a user may give them: no station lies on the terrain.
        QByteArray swapped;
        for (const QByteArray& line : ReadFile(p("stations.txt")).split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5) continue;
            swapped += fields[0] + ' ' + fields[2] + ' ' + fields[1] + ' ' + fields[3] + ' ' +
                       fields[4] + '\n';
        }
        WriteFile(p("zamienione.txt"), swapped);
        Outcome w = RunProgram({"--stations", p("zamienione.txt"), "--mesh", p("terrain_grid.off"),
                                "--out", p("wynik.txt")},
                               p.dir.path());
        QVERIFY2(w.code == 0, w.err.constData());
        const QByteArray result = ReadFile(p("wynik.txt"));
        QCOMPARE(result.count('\n'), 20);
        QCOMPARE(result.count("  0.000000\r\n"), 20);
        QVERIFY2(w.err.contains("Uwaga: 20 stacji z 20 bez trójkąta w promieniu sczytywania"),
                 w.err.constData());
        const QByteArray first = swapped.left(swapped.indexOf(' '));
        QVERIFY(w.err.contains(": " + first + ", "));
        QVERIFY(w.err.contains(" i 10 innych"));

        // One station off the terrain among the others: it alone is named.
        WriteFile(p("jedna.txt"), ReadFile(p("stations.txt")) + "999 10 20 100 1\n");
        w = RunProgram({"--stations", p("jedna.txt"), "--mesh", p("terrain_grid.off"), "--out",
                        p("wynik.txt"), "--overwrite"},
                       p.dir.path());
        QVERIFY2(w.code == 0, w.err.constData());
        // Off the terrain, it is also the station whose reading disc the terrain misses.
        QCOMPARE(QString::fromUtf8(BeforeSummary(w.err, 21, 2)).trimmed(),
                 QStringLiteral("Uwaga: 1 stacja z 21 bez trójkąta w promieniu sczytywania "
                                "(poprawka 0): 999\nUwaga: teren pokrywa mniej niż 99% koła "
                                "sczytywania 1 z 21 stacji (pokryta część): 999 (0.0%); reszty "
                                "koła nie policzono"));

        // None: nothing is said but the summary.
        w = RunProgram({"--stations", p("stations.txt"), "--mesh", p("terrain_grid.off"), "--out",
                        p("wynik.txt"), "--overwrite"},
                       p.dir.path());
        QCOMPARE(w.code, 0);
        QCOMPARE(BeforeSummary(w.err, 20, 0), QByteArray());
    }

    // The warnings after a run and the --stats table speak the language asked for: English
    // without a Polish word left in it, Polish as it has always been.
    void warningsAndStatsSpeakTheLanguageAsked_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("stats");
        QTest::newRow("default") << QString()
                                 << "Uwaga: 1 stacja z 21 bez trójkąta w promieniu sczytywania "
                                    "(poprawka 0): 999\n"
                                 << "wczytywanie  ";
        QTest::newRow("LANGUAGE=en") << "en"
                                     << "Warning: 1 station of 21 without a triangle within the "
                                        "reading radius (correction 0): 999\n"
                                     << "reading      ";
    }

    void warningsAndStatsSpeakTheLanguageAsked() {
        QFETCH(QString, language);
        QFETCH(QString, warning);
        QFETCH(QString, stats);
        SurveyCopy p;
        WriteFile(p("jedna.txt"), ReadFile(p("stations.txt")) + "999 10 20 100 1\n");
        const Outcome w =
            RunProgram({"--stations", p("jedna.txt"), "--mesh", p("terrain_grid.off"), "--out",
                        p("wynik.txt"), "--stats"},
                       p.dir.path(), QString(), QStringLiteral(KESTRUM_CLI), language);
        QVERIFY2(w.code == 0, w.err.constData());
        const QString err = QString::fromUtf8(w.err);
        QVERIFY2(err.contains(warning), w.err.constData());
        QVERIFY2(err.contains(QLatin1Char('\n') + stats), w.err.constData());
        // Two warnings, each a line of its own before the table.
        QCOMPARE(err.count(warning.left(6)), 2);
        if (language == QStringLiteral("en")) {
            for (const QChar c : QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"))
                QVERIFY2(!err.contains(c), w.err.constData());
            QVERIFY2(!err.contains(QStringLiteral("stacj")), w.err.constData());
        }
    }

    // Why a file was refused, in the language asked for.
    void refusalsSpeakTheLanguageAsked_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("detail");
        QTest::newRow("default") << QString()
                                 << "  wiersz 2: \"2,5\": to nie jest poprawna liczba\n";
        QTest::newRow("LANGUAGE=en") << "en"
                                     << "  line 2: \"2,5\": this is not a valid number\n";
    }

    void refusalsSpeakTheLanguageAsked() {
        QFETCH(QString, language);
        QFETCH(QString, detail);
        SurveyCopy p;
        WriteFile(p("zle.txt"), "1 10 20 100 1\n2 2,5 20 100 1\n");
        const Outcome w = RunProgram(
            {"--stations", p("zle.txt"), "--mesh", p("terrain_grid.off"), "--out", p("wynik.txt")},
            p.dir.path(), QString(), QStringLiteral(KESTRUM_CLI), language);
        QCOMPARE(w.code, 1);
        QVERIFY2(QString::fromUtf8(w.err).endsWith(detail), w.err.constData());
    }

    // The stations as a table for spreadsheets and GIS, with the height check: the same
    // numbers as the result file, at full precision, and an empty field where a station
    // has no terrain under it.
    void tablesForSpreadsheetsAndGis() {
        SurveyCopy p;
        WriteFile(p("stations.txt"), ReadFile(p("stations.txt")) + "999 10 20 100 1\n");
        const Outcome w =
            RunProgram({"--stations", p("stations.txt"), "--mesh", p("terrain_grid.off"), "--out",
                        p("wynik.txt"), "--density", "2.67", "--radius", "40", "--height-tolerance",
                        "0.2", "--csv", p("stacje.csv"), "--gpkg", p("stacje.gpkg")},
                       p.dir.path());
        QVERIFY2(w.code == 0, w.err.constData());
        // One station, 0.21 m below its terrain, is named; the one off the terrain is not.
        QVERIFY2(w.err.contains("Uwaga: 1 stacja z 21 ma wysokość różną od wysokości terenu o "
                                "więcej niż 0.2 m: 115 (-0.21 m)"),
                 w.err.constData());
        const QList<QByteArray> rows = ReadFile(p("stacje.csv")).split('\n');
        QCOMPARE(rows[0], QByteArray("station,x,y,z,st,correction_mgal,dz_m,triangles,"
                                     "density_gcc,radius_m,flat_radius_m,inner_coverage\r"));
        const QList<QByteArray> result = ReadFile(p("wynik.txt")).split('\n');
        QCOMPARE(rows.size(), result.size() + 1);
        for (int k = 0; k + 1 < result.size(); ++k) {
            const QList<QByteArray> f = rows[k + 1].trimmed().split(',');
            QCOMPARE(f.size(), 12);
            const QList<QByteArray> line = result[k].simplified().split(' ');
            QCOMPARE(f[0], line[0]);
            // The result file rounds the correction to 6 decimals.
            QCOMPARE(QByteArray::number(f[5].toDouble(), 'f', 6), line[4]);
            QCOMPARE(f[8] + ',' + f[9] + ',' + f[10], QByteArray("2.67,40,0"));
            QCOMPARE(f[6].isEmpty(), f[0] == "999");
            QCOMPARE(f[7] == "0", f[0] == "999");
        }
        // GDAL's own tool opens the GeoPackage and counts the stations.
        const Outcome info =
            RunProgram({"-so", p("stacje.gpkg"), "stacje"}, p.dir.path(), QString(), "ogrinfo");
        if (info.code == -1 && info.err.isEmpty()) QSKIP("ogrinfo is not installed");
        QVERIFY2(info.out.contains("Feature Count: 21"), info.out.constData());

        // An existing table is replaced only with --overwrite.
        const Outcome again =
            RunProgram({"--stations", p("stations.txt"), "--mesh", p("terrain_grid.off"), "--out",
                        p("inny.txt"), "--csv", p("stacje.csv")},
                       p.dir.path());
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains("--overwrite"), again.err.constData());
        QVERIFY(!QFile::exists(p("inny.txt")));
    }
    // The outer zone from a regional raster: the result file carries inner + outer, the
    // inner zone stays the plain run's without curvature, the table has both parts, a zone
    // the raster does not cover is named, and the outer options ask for their raster.
    void outerZoneFromARegionalRaster() {
        SurveyCopy p;
        // An ESRI ASCII grid of 25 m cells, 2 km around the survey, sloping gently.
        QByteArray grid =
            "ncols 184\nnrows 184\nxllcorner 1754631\nyllcorner 5912335\n"
            "cellsize 25\nNODATA_value -9999\n";
        for (int r = 0; r < 184; ++r) {
            for (int c = 0; c < 184; ++c)
                grid += QByteArray::number(150 + 0.2 * (r + 2 * c), 'f', 1) + ' ';
            grid += '\n';
        }
        WriteFile(p("region.asc"), grid);
        const QStringList base{"--stations", p("stations.txt"), "--mesh", p("terrain_grid.off")};
        Outcome w = RunProgram(base + QStringList{"--out", p("sam.txt")}, p.dir.path());
        QVERIFY2(w.code == 0, w.err.constData());
        w = RunProgram(base + QStringList{"--out", p("wynik.txt"), "--regional-dem",
                                          p("region.asc"), "--outer-radius", "1500",
                                          "--no-curvature", "--csv", p("stacje.csv")},
                       p.dir.path());
        QVERIFY2(w.code == 0, w.err.constData());
        // The sloping grid lies tens of metres from the survey's heights: that alone is said.
        const QByteArray said = BeforeSummary(w.err, 20, 1);
        QVERIFY2(said.startsWith("Uwaga: regionalny model terenu odbiega od wysokości stacji") &&
                     said.count('\n') == 1,
                 w.err.constData());
        const QList<QByteArray> rows = ReadFile(p("stacje.csv")).split('\n');
        QVERIFY(rows[0].startsWith("station,x,y,z,st,correction_mgal,"));
        QVERIFY2(rows[0].contains(",inner_mgal,outer_mgal,total_mgal,bullard_b_mgal,"
                                  "outer_coverage,dz_regional_m\r"),
                 rows[0].constData());
        const QList<QByteArray> header = rows[0].trimmed().split(',');
        const auto column = [&](const QByteArray& row, const char* name) {
            return row.trimmed().split(',')[header.indexOf(name)].toDouble();
        };
        const QList<QByteArray> alone = ReadFile(p("sam.txt")).split('\n');
        const QList<QByteArray> total = ReadFile(p("wynik.txt")).split('\n');
        QCOMPARE(total.size(), alone.size());
        for (int k = 0; k + 1 < total.size(); ++k) {
            const QByteArray& row = rows[k + 1];
            QCOMPARE(QByteArray::number(column(row, "inner_mgal"), 'f', 6),
                     alone[k].simplified().split(' ')[4]);
            QCOMPARE(QByteArray::number(column(row, "total_mgal"), 'f', 6),
                     total[k].simplified().split(' ')[4]);
            QVERIFY(column(row, "outer_mgal") > 0);
            QCOMPARE(column(row, "total_mgal"),
                     column(row, "inner_mgal") + column(row, "outer_mgal"));
            QCOMPARE(column(row, "outer_coverage"), 1.0);
        }

        // Out to 5 km the raster covers about a quarter of each zone: said, not hidden.
        w = RunProgram(base + QStringList{"--out", p("daleko.txt"), "--regional-dem",
                                          p("region.asc"), "--outer-radius", "5000"},
                       p.dir.path());
        QVERIFY2(w.code == 0, w.err.constData());
        QVERIFY2(w.err.contains("Uwaga: regionalny model terenu nie pokrywa całej strefy "
                                "zewnętrznej 20 z 20 stacji (pokryta część): "),
                 w.err.constData());

        const struct {
            QStringList options;
            const char* message;
        } refused[] = {
            {{"--outer-radius", "5000"}, "wymagają --regional-dem"},
            {{"--tolerance", "0.01"}, "wymagają --regional-dem"},
            {{"--regional-dem", p("region.asc"), "--tolerance", "-1"},
             "--tolerance wymaga liczby mGal >= 0"},
            {{"--regional-dem", p("region.asc"), "--outer-radius", "0"},
             "--outer-radius wymaga liczby metrów > 0"},
        };
        for (const auto& r : refused) {
            w = RunProgram(base + QStringList{"--out", p("zle.txt")} + r.options, p.dir.path());
            QCOMPARE(w.code, 2);
            QVERIFY2(w.err.contains(r.message), w.err.constData());
            QVERIFY(!QFile::exists(p("zle.txt")));
        }
        // An outer radius within the reading radius is out of range as well.
        w = RunProgram(base + QStringList{"--out", p("zle.txt"), "--regional-dem", p("region.asc"),
                                          "--outer-radius", "30"},
                       p.dir.path());
        QCOMPARE(w.code, 2);
        QVERIFY2(w.err.contains("Promień strefy zewnętrznej"), w.err.constData());
        QVERIFY(!QFile::exists(p("zle.txt")));
    }

    // The exit status tells whose mistake it was: 2 for the command line itself (an unknown
    // option, a number that does not parse or is out of range, options that do not go
    // together, an output that is an input), found before anything is read and pointing to
    // --help; 1 for an input that cannot be read or a file that may not be written; 0 for a
    // complete result. "@name" is a file in the survey's folder.
    void exitStatusSaysWhoseMistakeItWas_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        const QStringList base{"--stations",   "@stations.txt", "--terrain",
                               "@terrain.txt", "--out",         "@wynik.txt"};
        const QStringList noOut{"--stations", "@stations.txt", "--terrain", "@terrain.txt"};
        const struct {
            const char* name;
            QStringList args;
            int code;
        } cases[] = {
            {"unknown option", base + QStringList{"--densty", "2"}, 2},
            {"option without its value", base + QStringList{"--density"}, 2},
            {"stray argument", base + QStringList{"wynik2.txt"}, 2},
            {"decimal comma", base + QStringList{"--density", "2,67"}, 2},
            {"density in words", base + QStringList{"--density", "dwa"}, 2},
            {"empty density", base + QStringList{"--density", ""}, 2},
            {"radius with a unit", base + QStringList{"--radius", "50m"}, 2},
            {"radius 0", base + QStringList{"--radius", "0"}, 2},
            {"negative flat radius", base + QStringList{"--flat-radius", "-1"}, 2},
            {"flat radius beyond the radius", base + QStringList{"--flat-radius", "60"}, 2},
            {"negative height tolerance", base + QStringList{"--height-tolerance", "-1"}, 2},
            {"no threads", base + QStringList{"--threads", "0"}, 2},
            {"fractional threads", base + QStringList{"--threads", "1.5"}, 2},
            {"band 0", base + QStringList{"--band", "0"}, 2},
            {"map too small", base + QStringList{"--map", "@m.png", "--map-size", "50x50"}, 2},
            {"map size without a map", base + QStringList{"--map-size", "800x600"}, 2},
            {"map as text", base + QStringList{"--map", "@m.txt"}, 2},
            {"negative tolerance",
             base + QStringList{"--regional-dem", "@brak.asc", "--tolerance", "-1"}, 2},
            {"outer radius within the radius",
             base + QStringList{"--regional-dem", "@brak.asc", "--outer-radius", "30"}, 2},
            {"outer setting without a raster", base + QStringList{"--tolerance", "0.01"}, 2},
            {"regional band 0",
             base + QStringList{"--regional-dem", "@brak.asc", "--regional-band", "0"}, 2},
            {"no stations", QStringList{"--terrain", "@terrain.txt", "--out", "@wynik.txt"}, 2},
            {"no result file", noOut, 2},
            {"terrain and mesh", base + QStringList{"--mesh", "@terrain_grid.off"}, 2},
            {"saved mesh as stl", base + QStringList{"--save-mesh", "@s.stl"}, 2},
            {"result is the stations", noOut + QStringList{"--out", "@stations.txt"}, 2},
            {"table is the result", base + QStringList{"--csv", "@wynik.txt"}, 2},
            {"stations missing",
             QStringList{"--stations", "@brak.txt", "--terrain", "@terrain.txt", "--out",
                         "@wynik.txt"},
             1},
            {"stations unreadable",
             QStringList{"--stations", "@smieci.txt", "--terrain", "@terrain.txt", "--out",
                         "@wynik.txt"},
             1},
            {"terrain missing",
             QStringList{"--stations", "@stations.txt", "--terrain", "@brak.txt", "--out",
                         "@wynik.txt"},
             1},
            {"mesh unreadable",
             QStringList{"--stations", "@stations.txt", "--mesh", "@smieci.txt", "--out",
                         "@wynik.txt"},
             1},
            {"regional raster unreadable", base + QStringList{"--regional-dem", "@smieci.txt"}, 1},
            {"result folder missing", noOut + QStringList{"--out", "@brak/wynik.txt"}, 1},
            {"result exists", noOut + QStringList{"--out", "@istnieje.txt"}, 1},
            {"table exists", base + QStringList{"--csv", "@istnieje.csv"}, 1},
            {"complete", base, 0},
            {"result replaced", noOut + QStringList{"--out", "@istnieje.txt", "--overwrite"}, 0},
        };
        QStringList programs{QStringLiteral(KESTRUM_CLI)};
#ifdef KESTRUM_MPI_EXE
        programs << QStringLiteral(KESTRUM_MPI_EXE);
#endif
        for (const QString& program : programs) {
            for (const auto& c : cases) {
                QTest::addRow("%s: %s", qPrintable(QFileInfo(program).fileName()), c.name)
                    << program << c.args << c.code;
            }
        }
    }
    void exitStatusSaysWhoseMistakeItWas() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        SurveyCopy p;
        WriteFile(p("smieci.txt"), "to nie są dane\n");
        WriteFile(p("istnieje.txt"), "wcześniejszy wynik\n");
        WriteFile(p("istnieje.csv"), "wcześniejsza tabela\n");
        for (QString& a : args) {
            if (a.startsWith('@')) a = p(a.mid(1));
        }
        const Outcome w = RunProgram(args, p.dir.path(), QString(), program);
        QVERIFY2(w.code == code, qPrintable(QString("exit %1, expected %2; standard error:\n%3")
                                                .arg(w.code)
                                                .arg(code)
                                                .arg(QString::fromUtf8(w.err))));
        // Only a mistake on the command line points to the help.
        QCOMPARE(w.err.contains("--help'."), code == 2);
        if (code == 2) {
            QVERIFY2(!w.err.contains("Liczę"), "nothing was computed");
            QVERIFY(!QFile::exists(p("wynik.txt")));
        }
        if (code != 0) QCOMPARE(ReadFile(p("istnieje.txt")), QByteArray("wcześniejszy wynik\n"));
    }
};

QTEST_MAIN(TestCliRun)
#include "qt_cli_run.moc"
