// The corrections map as a picture: station colours against the colour bar, outliers,
// height tints, the layout and inputs that leave nothing to scale.
#include <cmath>
#include <limits>

#include <QTest>

#include "app/Obliczenia.h"
#include "preview/MapaPoprawek.h"

using kestrum::TDaneMapy;
using kestrum::TDanePunktu;
using kestrum::TMapaPoprawek;
using kestrum::Tmatrix3int;
using kestrum::TTripleDouble;

namespace {

// A sloping 5 x 5 grid of 50 m cells (200 m x 200 m) and stations with the given
// corrections spread over it from south-west to north-east.
TDaneMapy Pomiar(const std::vector<double>& poprawki, int stacji = -1) {
    // Grid vertices go in row-major order, so the vertex at column i and row j has index j * 5 +
    // i. Its height 100 + 6i + 2j makes the ground rise 6 m per cell eastwards and 2 m per cell
    // northwards, from 100 m at the south-west corner to 132 m at the north-east one.
    TDaneMapy d;
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 5; ++i)
            d.teren.push_back({5000.0 + 50 * i, 7000.0 + 50 * j, 100.0 + 6 * i + 2 * j});
    }
    // Each of the 16 cells splits into two triangles. a is the cell's south-west corner, a + 1 its
    // east neighbour, a + 5 the vertex north of it and a + 6 the north-east one; for example, the
    // first cell gives {0, 1, 6} and {0, 6, 5}.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const int a = j * 5 + i;
            d.trojkaty.push_back({a, a + 1, a + 6});
            d.trojkaty.push_back({a, a + 6, a + 5});
        }
    }
    // By default there is one station per correction. A count above the number of corrections
    // leaves the later stations without one (case 5 has 6 stations and 2 corrections), and 0 gives
    // terrain only.
    const int n = stacji < 0 ? static_cast<int>(poprawki.size()) : stacji;
    for (int k = 0; k < n; ++k) {
        // t runs from 0 to 1, placing stations on the diagonal from (5020, 7020) to (5180, 7180),
        // inside the 5000–5200 grid. A single station would divide by n - 1 = 0, so it takes t =
        // 0.5 instead, the middle at (5100, 7100 - 15).
        const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.5;
        // Alternating sides keep neighbours apart.
        d.stacje.push_back(
            {101 + k, 5020.0 + 160 * t, 7020.0 + 160 * t + (k % 2 ? 15.0 : -15.0), 110, 1.2});
    }
    d.poprawki = poprawki;
    d.promien = 40;
    d.nazwa = QStringLiteral("test");
    return d;
}

// Floors the point to the pixel that contains it. It forces alpha to opaque so the result compares
// equal to QColor::rgb(), which always carries an opaque alpha.
QRgb Piksel(const QImage& im, QPointF p) {
    return im.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))) |
           0xff000000u;
}

// Compares red, green and blue separately and ignores alpha. With tol 8, (100, 100, 100) and (108,
// 92, 100) count as close.
bool Bliski(QRgb a, QRgb b, int tol) {
    return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
           std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// Masks off alpha and pads to six hex digits for failure messages; for example, 0xff00ff10 gives
// "00ff10".
QString Hex(QRgb c) {
    return QString::number(c & 0xffffffu, 16).rightJustified(6, '0');
}

}  // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies rows to
// the slot of the same name without it.
class TestMapa : public QObject {
    Q_OBJECT

  private slots:
    // With six values none is an outlier, so the scale runs from the smallest correction, 0.05
    // (station 2), to the largest, 0.9 (station 4).
    void stationsTakeTheColourOfTheirCorrection() {
        const std::vector<double> v = {0.12, 0.31, 0.05, 0.44, 0.9, 0.27};
        const TMapaPoprawek mapa(Pomiar(v));
        QCOMPARE(mapa.LiczbaOdstajacych(), 0);
        QCOMPARE(mapa.SkalaDol(), 0.05);
        QCOMPARE(mapa.SkalaGora(), 0.9);
        QVERIFY(!mapa.Dwustronna());

        // The pixel exactly under each station's centre must equal its correction colour, so
        // nothing drawn later may cover a station centre.
        const QSize rozmiar(900, 700);
        const QImage im = mapa.Obraz(rozmiar);
        QCOMPARE(im.size(), rozmiar);
        const auto u = mapa.Uklad(QSizeF(rozmiar));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const auto& s = mapa.Dane().stacje[i];
            const QRgb jest = Piksel(im, u.Piksel(s.x, s.y));
            QVERIFY2(jest == mapa.KolorPoprawki(v[i]).rgb(),
                     qPrintable(QStringLiteral("station %1: %2").arg(s.nr).arg(Hex(jest))));
        }
        // The largest correction is the top of the scale, the smallest its bottom, and the
        // two are far apart.
        const QRgb gora = mapa.KolorPoprawki(mapa.SkalaGora()).rgb();
        const QRgb dol = mapa.KolorPoprawki(mapa.SkalaDol()).rgb();
        // stacje[4] has the 0.9 correction, the top of the scale, and stacje[2] has 0.05, the
        // bottom.
        QCOMPARE(Piksel(im, u.Piksel(mapa.Dane().stacje[4].x, mapa.Dane().stacje[4].y)), gora);
        QCOMPARE(Piksel(im, u.Piksel(mapa.Dane().stacje[2].x, mapa.Dane().stacje[2].y)), dol);
        QVERIFY(!Bliski(gora, dol, 60));
        // Beyond the scale the colour stays at its ends.
        QCOMPARE(mapa.KolorPoprawki(5.0).rgb(), gora);
        QCOMPARE(mapa.KolorPoprawki(-5.0).rgb(), dol);
    }

    // The bar's top must hold the largest correction's colour, its bottom the smallest and its
    // middle the midpoint's.
    void colourBarRunsFromTheSmallestToTheLargestCorrection() {
        const std::vector<double> v = {0.12, 0.31, 0.05, 0.44, 0.9, 0.27};
        const TMapaPoprawek mapa(Pomiar(v));
        const QSize rozmiar(1000, 700);
        const QImage im = mapa.Obraz(rozmiar);
        const QRectF b = mapa.Uklad(QSizeF(rozmiar)).pasek;
        QVERIFY(!b.isEmpty());
        // The bar sits right of the map frame and wholly inside the picture.
        QVERIFY(b.left() > mapa.Uklad(QSizeF(rozmiar)).ramka.right());
        QVERIFY(b.right() < rozmiar.width() && b.bottom() < rozmiar.height());
        const double x = b.center().x();
        const QRgb gora = mapa.KolorPoprawki(mapa.SkalaGora()).rgb();
        const QRgb dol = mapa.KolorPoprawki(mapa.SkalaDol()).rgb();
        const QRgb srodek = mapa.KolorPoprawki((mapa.SkalaDol() + mapa.SkalaGora()) / 2).rgb();
        // Samples lie 2 px inside the bar's ends to keep clear of its edge, and a tolerance of 8
        // allows for the gradient between pixel rows.
        QVERIFY2(Bliski(Piksel(im, {x, b.top() + 2}), gora, 8),
                 qPrintable(Hex(Piksel(im, {x, b.top() + 2}))));
        QVERIFY2(Bliski(Piksel(im, {x, b.bottom() - 2}), dol, 8),
                 qPrintable(Hex(Piksel(im, {x, b.bottom() - 2}))));
        QVERIFY(Bliski(Piksel(im, {x, b.center().y()}), srodek, 8));
    }

    // The outliers sit at index 6 (6.0) and index 8 (-2.0). Each one takes the colour of the scale
    // end on its side and gets a ring around its dot.
    void outliersAreClippedToTheScaleAndRinged() {
        // Eight ordinary corrections, one far above and one far below them.
        const std::vector<double> v = {1.0, 1.1, 0.9, 1.05, 0.95, 1.02, 6.0, 0.98, -2.0, 1.04};
        const TMapaPoprawek mapa(Pomiar(v));
        QCOMPARE(mapa.LiczbaOdstajacych(), 2);
        QVERIFY(mapa.Odstajaca(6));
        QVERIFY(mapa.Odstajaca(8));
        // The scale spans the ordinary corrections only, so they keep their contrast.
        QCOMPARE(mapa.SkalaDol(), 0.9);
        QCOMPARE(mapa.SkalaGora(), 1.1);
        QVERIFY(!mapa.Dwustronna());

        const QSize rozmiar(1600, 1200);
        const QImage im = mapa.Obraz(rozmiar);
        const auto u = mapa.Uklad(QSizeF(rozmiar));
        // The ring colour is one fixed colour for the whole map, not taken from any correction.
        const QRgb pierscien = TMapaPoprawek::KolorPierscienia().rgb();
        for (int i : {6, 8}) {
            const auto& s = mapa.Dane().stacje[static_cast<std::size_t>(i)];
            const QPointF c = u.Piksel(s.x, s.y);
            const QRgb kolor = Piksel(im, c);
            QCOMPARE(kolor, mapa.KolorPoprawki(i == 6 ? mapa.SkalaGora() : mapa.SkalaDol()).rgb());
            // The ring sits at 1.9 dot radii; its middle is the ring colour all round.
            for (const QPointF kierunek : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1)}) {
                // Samples at 1.9 dot radii to the right, left and below the centre. A tolerance of
                // 40 allows for the ring's antialiased edge.
                const QRgb r = Piksel(im, c + kierunek * (u.kropka * 1.9));
                QVERIFY2(Bliski(r, pierscien, 40), qPrintable(Hex(r)));
            }
        }
        // An ordinary station has no ring.
        const auto& s0 = mapa.Dane().stacje[0];
        const QPointF c0 = u.Piksel(s0.x, s0.y);
        // The same distance from ordinary station 0 must be clearly unlike the ring colour
        // (tolerance 60), so only outliers get rings.
        QVERIFY(!Bliski(Piksel(im, c0 + QPointF(u.kropka * 1.9, 0)), pierscien, 60));
    }

    // Five values of 0.2 and one of 0.7: only index 5 stands out.
    void outliersAmongEqualCorrections() {
        // Quartiles all equal: only the one different value stands out.
        const TMapaPoprawek mapa(Pomiar({0.2, 0.2, 0.2, 0.2, 0.2, 0.7}));
        QCOMPARE(mapa.LiczbaOdstajacych(), 1);
        QVERIFY(mapa.Odstajaca(5));
        // Four values are too few to call any of them an outlier.
        QCOMPARE(TMapaPoprawek(Pomiar({0.2, 0.2, 0.2, 9.0})).LiczbaOdstajacych(), 0);
    }

    // With corrections on both sides of zero the scale is two-sided: negative values lean blue,
    // positive ones red, and zero is near white.
    void correctionsOfBothSignsMeetAtWhite() {
        const std::vector<double> v = {-0.4, -0.1, 0.0, 0.2, 0.8, 0.5};
        const TMapaPoprawek mapa(Pomiar(v));
        QVERIFY(mapa.Dwustronna());
        const QColor zero = mapa.KolorPoprawki(0.0);
        QVERIFY(zero.red() > 230 && zero.green() > 230 && zero.blue() > 230);
        QVERIFY(mapa.KolorPoprawki(-0.4).blue() > mapa.KolorPoprawki(-0.4).red());
        QVERIFY(mapa.KolorPoprawki(0.8).red() > mapa.KolorPoprawki(0.8).blue());
        // The ends are the extreme corrections even though they differ in size.
        QCOMPARE(mapa.KolorPoprawki(-0.4).rgb(), mapa.KolorPoprawki(mapa.SkalaDol()).rgb());
        QCOMPARE(mapa.KolorPoprawki(0.8).rgb(), mapa.KolorPoprawki(mapa.SkalaGora()).rgb());
        // 0.8 and 0.5 differ in colour, so the positive side is not cut off at the size of the
        // negative end, 0.4.
        QVERIFY(mapa.KolorPoprawki(0.8).rgb() != mapa.KolorPoprawki(0.5).rgb());
    }

    // The squares cover x 0–100 at 100 m and x 300–400 at 200 m. The point at x = 200 lies in the
    // gap, where the map background TloMapy must show. The picture's corners show Tlo, the colour
    // around the map.
    void terrainIsTintedByHeightAndPaperStaysPaper() {
        // Two level squares apart from each other, at 100 m and at 200 m; no stations.
        TDaneMapy d;
        for (double z : {100.0, 200.0}) {
            const double x0 = z == 100 ? 0 : 300;
            d.teren.push_back({x0, 0, z});
            d.teren.push_back({x0 + 100, 0, z});
            d.teren.push_back({x0 + 100, 100, z});
            d.teren.push_back({x0, 100, z});
        }
        d.trojkaty = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
        const TMapaPoprawek mapa(d);
        QCOMPARE(mapa.WysokoscMin(), 100.0);
        QCOMPARE(mapa.WysokoscMax(), 200.0);
        QVERIFY(mapa.KolorWysokosci(100).rgb() != mapa.KolorWysokosci(200).rgb());

        const QSize rozmiar(800, 500);
        const QImage im = mapa.Obraz(rozmiar);
        const auto u = mapa.Uklad(QSizeF(rozmiar));
        QVERIFY(u.pasek.isEmpty());  // nothing to scale
        // Level ground keeps its tint exactly: no hillshade on it.
        QCOMPARE(Piksel(im, u.Piksel(50, 50)), mapa.KolorWysokosci(100).rgb());
        QCOMPARE(Piksel(im, u.Piksel(350, 50)), mapa.KolorWysokosci(200).rgb());
        QCOMPARE(Piksel(im, u.Piksel(200, 50)), TMapaPoprawek::TloMapy().rgb());
        QCOMPARE(Piksel(im, {2, rozmiar.height() - 2.0}), TMapaPoprawek::Tlo().rgb());
        QCOMPARE(Piksel(im, {rozmiar.width() - 2.0, 2}), TMapaPoprawek::Tlo().rgb());
    }

    // The ridge climbs from 0 m at x = 0 and x = 200 to 80 m at x = 100, so each face slopes 0.8 m
    // per metre. The samples at x = 28.125 and x = 171.875 are symmetric about the crest, each at
    // 22.5 m, halfway between the 20 m and 25 m contours. A contour line therefore cannot decide
    // the comparison; only shading does.
    void slopesFacingTheLightAreLighter() {
        // A ridge running north-south: the west face looks towards the north-west light.
        // The samples lie halfway between two 5 m contours.
        TDaneMapy d;
        d.teren = {{0, 0, 0},   {100, 0, 80},   {200, 0, 0},
                   {0, 100, 0}, {100, 100, 80}, {200, 100, 0}};
        d.trojkaty = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
        const TMapaPoprawek mapa(d);
        const QSize rozmiar(800, 500);
        const QImage im = mapa.Obraz(rozmiar);
        const auto u = mapa.Uklad(QSizeF(rozmiar));
        // The west face must come out at least 20 lightness units lighter than the east face.
        const QColor zachod = QColor(Piksel(im, u.Piksel(28.125, 50)));
        const QColor wschod = QColor(Piksel(im, u.Piksel(171.875, 50)));
        QVERIFY2(zachod.lightness() > wschod.lightness() + 20,
                 qPrintable(Hex(zachod.rgb()) + " vs " + Hex(wschod.rgb())));
    }

    // Only the stations set the extent here: 100 m wide and 400 m tall, with no terrain.
    void layoutKeepsTheAspectRatio() {
        // A survey four times as tall as wide, on a wide picture.
        TDaneMapy d;
        d.stacje = {{1, 0, 0, 0, 1}, {2, 100, 400, 0, 1}, {3, 50, 200, 0, 1}};
        d.poprawki = {0.1, 0.2, 0.3};
        const TMapaPoprawek mapa(d);
        for (const QSizeF rozmiar : {QSizeF(1600, 600), QSizeF(500, 1400)}) {
            const auto u = mapa.Uklad(rozmiar);
            const QPointF a = u.Piksel(0, 0), b = u.Piksel(100, 400);
            // Screen y grows downward, so a.y - b.y is the 400 m span in pixels. It must be
            // exactly 4 times the 100 m span in x, on both the wide and the tall picture.
            QVERIFY(std::abs((b.x() - a.x()) * 4 - (a.y() - b.y())) < 1e-6);
            QVERIFY(b.x() > a.x());  // x to the right
            QVERIFY(b.y() < a.y());  // y up
            for (const auto& s : mapa.Dane().stacje)
                QVERIFY(u.ramka.contains(u.Piksel(s.x, s.y)));
            // The frame and the bar both stay inside the picture and never overlap.
            QVERIFY(QRectF(QPointF(0, 0), rozmiar).contains(u.ramka));
            QVERIFY(QRectF(QPointF(0, 0), rozmiar).contains(u.pasek));
            QVERIFY(!u.ramka.intersects(u.pasek));
            // Back and forth between metres and pixels.
            const QPointF w = u.Swiat(u.Piksel(37, 211));
            QVERIFY(std::abs(w.x() - 37) < 1e-6 && std::abs(w.y() - 211) < 1e-6);
        }
    }

    // StacjaPod gives the index of the station drawn at a pixel, or -1. A point one dot radius
    // from the centre still hits; a point 20 px further out misses.
    void stationUnderThePixel() {
        const TMapaPoprawek mapa(Pomiar({0.1, 0.2, 0.3, 0.4}));
        const auto u = mapa.Uklad(QSizeF(800, 600));
        for (int i = 0; i < 4; ++i) {
            const auto& s = mapa.Dane().stacje[static_cast<std::size_t>(i)];
            const QPointF c = u.Piksel(s.x, s.y);
            QCOMPARE(mapa.StacjaPod(u, c), i);
            QCOMPARE(mapa.StacjaPod(u, c + QPointF(u.kropka, 0)), i);
            QCOMPARE(mapa.StacjaPod(u, c + QPointF(u.kropka + 20, 0)), -1);
        }
    }

    // Columns: the range ends od and doo, the tick count asked for, and the expected ticks. The
    // count is a target, not a limit: "coordinates" asks for 5 and gets 6 ticks at 100 m steps.
    // Every tick lies within the range, a reversed range gives ascending ticks, an empty range
    // gives its single value, and NaN gives none.
    void roundTicks_data() {
        QTest::addColumn<double>("od");
        QTest::addColumn<double>("doo");
        QTest::addColumn<int>("ile");
        QTest::addColumn<QList<double>>("tiki");
        QTest::newRow("corrections")
            << 0.0139 << 0.309 << 6 << QList<double>{0.05, 0.1, 0.15, 0.2, 0.25, 0.3};
        QTest::newRow("through zero") << -1.3 << 2.7 << 4 << QList<double>{-1, 0, 1, 2};
        QTest::newRow("coordinates")
            << 1756512.25 << 1757112.25 << 5
            << QList<double>{1756600, 1756700, 1756800, 1756900, 1757000, 1757100};
        QTest::newRow("ends on ticks")
            << 0.0 << 1.0 << 5 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0};
        QTest::newRow("reversed") << 10.0 << 0.0 << 2 << QList<double>{0, 5, 10};
        QTest::newRow("one value") << 5.0 << 5.0 << 4 << QList<double>{5};
        QTest::newRow("not a number")
            << std::numeric_limits<double>::quiet_NaN() << 1.0 << 4 << QList<double>{};
    }
    void roundTicks() {
        QFETCH(double, od);
        QFETCH(double, doo);
        QFETCH(int, ile);
        QFETCH(QList<double>, tiki);
        const auto jest = TMapaPoprawek::Podzialka(od, doo, ile);
        QCOMPARE(static_cast<qsizetype>(jest.size()), tiki.size());
        for (qsizetype i = 0; i < tiki.size(); ++i) {
            // The tolerance is relative, 1e-9 of the tick's size, with a floor of 1 so a tick at
            // zero is compared absolutely.
            QVERIFY2(std::abs(jest[static_cast<std::size_t>(i)] - tiki[i]) <
                         1e-9 * std::max(1.0, std::abs(tiki[i])),
                     qPrintable(QString::number(jest[static_cast<std::size_t>(i)], 'g', 17)));
        }
        // Miejsca gives the decimal places a tick step needs: 0.05 needs 2, 0.2 needs 1, and whole
        // steps need 0.
        QCOMPARE(TMapaPoprawek::Miejsca(0.05), 2);
        QCOMPARE(TMapaPoprawek::Miejsca(0.2), 1);
        QCOMPARE(TMapaPoprawek::Miejsca(1), 0);
        QCOMPARE(TMapaPoprawek::Miejsca(100), 0);
    }

    // Each row number chooses one branch of the switch below, a map input with nothing to scale.
    void inputsWithNothingToScaleStillDraw_data() {
        QTest::addColumn<int>("przypadek");
        QTest::newRow("nothing") << 0;
        QTest::newRow("one station, no terrain") << 1;
        QTest::newRow("all corrections equal") << 2;
        QTest::newRow("every point at one place") << 3;
        QTest::newRow("terrain only") << 4;
        QTest::newRow("run stopped early") << 5;
        QTest::newRow("corrections not finite") << 6;
        QTest::newRow("level terrain") << 7;
        QTest::newRow("zero radius") << 8;
    }
    void inputsWithNothingToScaleStillDraw() {
        QFETCH(int, przypadek);
        TDaneMapy d;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        switch (przypadek) {
            case 0:
                break;
            case 1:
                d.stacje = {{7, 1000, 2000, 50, 1}};
                d.poprawki = {0.25};
                d.promien = 50;
                break;
            case 2:
                d = Pomiar({0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3});
                break;
            case 3:
                // Every point is the same place, so the triangle has no area and the extent is
                // zero in both directions.
                d.teren = {{5, 5, 1}, {5, 5, 1}, {5, 5, 1}};
                d.trojkaty = {{0, 1, 2}};
                d.stacje = {{1, 5, 5, 1, 1}, {2, 5, 5, 1, 1}};
                d.poprawki = {0.0, 0.0};
                break;
            case 4:
                d = Pomiar({}, 0);
                break;
            case 5:
                // Six stations but only two corrections, as when a run stops early.
                d = Pomiar({0.1, 0.2}, 6);
                break;
            case 6:
                // NaN and infinity count as no correction, so the scale comes from 0.1 and 0.3
                // alone.
                d = Pomiar({nan, 0.1, std::numeric_limits<double>::infinity(), 0.3});
                break;
            case 7:
                d = Pomiar({0.1, 0.2, 0.3});
                for (auto& v : d.teren)
                    v.z = 120;
                break;
            case 8:
                d = Pomiar({0.1, 0.2, 0.3});
                d.promien = 0;
                break;
        }
        const TMapaPoprawek mapa(d);
        // Each case still yields a finite scale with its top strictly above its bottom; equal
        // corrections get a scale widened around their value (case 2).
        QVERIFY(std::isfinite(mapa.SkalaDol()) && std::isfinite(mapa.SkalaGora()));
        QVERIFY(mapa.SkalaGora() > mapa.SkalaDol());
        // Pictures down to 1 x 1 come out at the size asked for, with a finite, positive
        // metres-to-pixels factor.
        for (const QSize rozmiar :
             {QSize(1600, 1200), QSize(240, 180), QSize(40, 30), QSize(1, 1)}) {
            const QImage im = mapa.Obraz(rozmiar);
            QCOMPARE(im.size(), rozmiar);
            const auto u = mapa.Uklad(QSizeF(rozmiar));
            QVERIFY(std::isfinite(u.skala) && u.skala > 0);
        }
        // A zero size gives a null image rather than a picture.
        QVERIFY(mapa.Obraz(QSize(0, 0)).isNull());

        const QSize rozmiar(800, 600);
        const QImage im = mapa.Obraz(rozmiar);
        const auto u = mapa.Uklad(QSizeF(rozmiar));
        if (przypadek == 2) {
            // Equal corrections: none is an outlier and all take the middle colour.
            QCOMPARE(mapa.LiczbaOdstajacych(), 0);
            QVERIFY(mapa.SkalaDol() < 0.3 && mapa.SkalaGora() > 0.3);
            const auto& s = mapa.Dane().stacje[3];
            QCOMPARE(Piksel(im, u.Piksel(s.x, s.y)), mapa.KolorPoprawki(0.3).rgb());
        }
        if (przypadek == 5) {
            // Stations the run did not reach are hollow, not coloured.
            QVERIFY(mapa.MaPoprawke(1));
            QVERIFY(!mapa.MaPoprawke(2));
            const auto& s = mapa.Dane().stacje[4];
            const QColor c(Piksel(im, u.Piksel(s.x, s.y)));
            QVERIFY2(c.saturation() < 30 && c.lightness() > 200, qPrintable(Hex(c.rgb())));
        }
        if (przypadek == 6) {
            QVERIFY(!mapa.MaPoprawke(0));
            QVERIFY(!mapa.MaPoprawke(2));
            QCOMPARE(mapa.SkalaDol(), 0.1);
            QCOMPARE(mapa.SkalaGora(), 0.3);
        }
    }

    // DaneMapy turns a run's lists into map data.
    void mapDataFromARun() {
        kestrum::TObliczenia run;
        run.ListaPunktowTeren.Add({0, 0, 1});
        run.ListaPunktowTeren.Add({10, 0, 2});
        run.ListaPunktowTeren.Add({0, 10, 3});
        run.ListaTrojkatow.Add({0, 1, 2});
        run.ListaTrojkatow.Add({0, 1, 3});  // a corner that does not exist
        run.ListaPunktow.Add({11, 2, 2, 1, 1.5});
        run.ListaPunktow.Add({12, 5, 3, 1, 1.5});
        run.Poprawki = {0.125};  // the run stopped after the first station
        run.Promien = 75;
        const TDaneMapy d = kestrum::DaneMapy(run, QStringLiteral("Pomiary"));
        QCOMPARE(d.teren.size(), std::size_t(3));
        // Only the triangle whose three corners exist survives; the one naming vertex 3, with only
        // 0–2 present, is dropped.
        QCOMPARE(d.trojkaty.size(), std::size_t(1));
        QCOMPARE(d.stacje.size(), std::size_t(2));
        QCOMPARE(d.stacje[1].nr, 12);
        // The corrections are taken as they are, one value for two stations, and are not padded
        // out.
        QCOMPARE(d.poprawki, std::vector<double>{0.125});
        QCOMPARE(d.promien, 75.0);
        QCOMPARE(d.nazwa, QStringLiteral("Pomiary"));
        // Copies: the run may go on without changing the map.
        run.ListaPunktow.Clear();
        QCOMPARE(d.stacje.size(), std::size_t(2));
    }
};

QTEST_MAIN(TestMapa)
#include "qt_mapa.moc"
