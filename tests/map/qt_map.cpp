// The corrections map as a picture: station colours against the colour bar, outliers,
// height tints, the layout and inputs that leave nothing to scale.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <utility>

#include <QTest>

#include "common/RecordingHost.h"
#include "common/SurveyFolder.h"
#include "engine/Engine.h"
#include "map/CorrectionMap.h"

using kestrum::CorrectionMap;
using kestrum::MapData;
using kestrum::TDanePunktu;
using kestrum::Tmatrix3int;
using kestrum::TTripleDouble;

namespace {

// A sloping 5 x 5 grid of 50 m cells (200 m x 200 m) and stations with the given
// corrections spread over it from south-west to north-east.
MapData Survey(const std::vector<double>& corrections, int count = -1) {
    // The 25 vertices are stored row by row, index j*5+i. x runs 5000..5200 and y 7000..7200.
    // Height rises 6 m per column and 2 m per row, so it ranges from 100 to 132 m.
    MapData d;
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 5; ++i)
            d.terrain.push_back({5000.0 + 50 * i, 7000.0 + 50 * j, 100.0 + 6 * i + 2 * j});
    }
    // Each of the 4 x 4 cells is split along its south-west to north-east diagonal into two
    // triangles, 32 in all.
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // For cell (i,j), a is its south-west vertex. a+1 lies east, a+5 north and a+6
            // north-east. Example: cell (0,0) gives triangles {0,1,6} and {0,6,5}.
            const int a = j * 5 + i;
            d.triangles.push_back({a, a + 1, a + 6});
            d.triangles.push_back({a, a + 6, a + 5});
        }
    }
    // A non-negative count decouples stations from corrections. 0 gives terrain only; 6 with two
    // corrections leaves four stations without one.
    const int n = count < 0 ? static_cast<int>(corrections.size()) : count;
    for (int k = 0; k < n; ++k) {
        // t runs from 0 to 1 along the diagonal. A single station gets 0.5, the middle. Example
        // for six stations: station 0 lands at (5020, 7005), station 5 at (5180, 7195).
        const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.5;
        // Alternating sides keep neighbours apart.
        d.stations.push_back(
            {101 + k, 5020.0 + 160 * t, 7020.0 + 160 * t + (k % 2 ? 15.0 : -15.0), 110, 1.2});
    }
    // Stored as given, so corrections may be longer or shorter than the stations.
    d.corrections = corrections;
    // Every Survey map has a radius of 40 m.
    d.radius = 40;
    d.name = QStringLiteral("test");
    return d;
}

// Floors each coordinate, so a fractional centre such as (450.6, 300.2) reads pixel (450, 300).
// Alpha is forced to 0xff.
QRgb Pixel(const QImage& im, QPointF p) {
    return im.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))) |
           0xff000000u;
}

// True when red, green and blue each differ by at most tol; alpha is not compared.
bool Near(QRgb a, QRgb b, int tol) {
    return std::abs(qRed(a) - qRed(b)) <= tol && std::abs(qGreen(a) - qGreen(b)) <= tol &&
           std::abs(qBlue(a) - qBlue(b)) <= tol;
}

// Only the RGB bits, zero-padded to six hex digits, for failure messages.
QString Hex(QRgb c) {
    return QString::number(c & 0xffffffu, 16).rightJustified(6, '0');
}

// One decimal per value, for messages about boxes.
QString RectText(const QRectF& r) {
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

// The survey of Survey with `ordinary` stations on a grid and eight outliers
// packed a ring's width apart, as on the east slope of the medium sample survey.
MapData Cluster(int ordinary) {
    // Starts from Survey's terrain with no stations and no corrections, then adds its own.
    MapData d = Survey({}, 0);
    // Ordinary stations fill a square-ish grid `side` wide: 30 stations give side 6 and five rows;
    // 90 give side 10.
    const int side = static_cast<int>(std::ceil(std::sqrt(ordinary)));
    for (int k = 0; k < ordinary; ++k) {
        // Columns spread over 180 m from 5010. std::max keeps the divisor at 1 when side is 1.
        const double x = 5010.0 + 180.0 * (k % side) / std::max(side - 1, 1);
        const double y = 7010.0 + 180.0 * (k / side) / std::max(side - 1, 1);
        d.stations.push_back({1 + k, x, y, 110, 1.2});
        // Ordinary corrections cycle through 1.00..1.06, so eight values from 5.0 up stand far
        // outside them.
        d.corrections.push_back(1.0 + 0.01 * (k % 7));
    }
    // Offsets in metres for the outliers. They sit a few metres apart inside a patch about 13 m
    // square near (5150, 7060).
    const double offsets[8][2] = {{0, 0},  {6, 2},   {12, 0},  {3, -6},
                                  {9, -7}, {1, -13}, {7, -14}, {13, -12}};
    for (int k = 0; k < 8; ++k) {
        // Outliers are numbered from 1001, so their labels differ from the ordinary 1.. numbers.
        d.stations.push_back({1001 + k, 5150 + offsets[k][0], 7060 + offsets[k][1], 110, 1.2});
        d.corrections.push_back(5.0 + 0.5 * k);
    }
    return d;
}

// A level rectangle `sx` x `sy` metres with a 4 x 3 grid of stations inside.
MapData Rectangle(double sx, double sy) {
    // A single rectangle with four different corner heights, so the terrain is tilted and height
    // tints vary.
    MapData d;
    d.terrain = {{0, 0, 100}, {sx, 0, 130}, {sx, sy, 160}, {0, sy, 120}};
    d.triangles = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 12; ++k) {
        d.stations.push_back(
            {200 + k, sx * (0.15 + 0.7 * (k % 4) / 3), sy * (0.2 + 0.6 * (k / 4) / 2), 120, 1.0});
        // Corrections rise 0 to 0.55 in steps of 0.05.
        d.corrections.push_back(0.05 * k);
    }
    // One tenth of the shorter side: 20 m for 800 x 200.
    d.radius = std::min(sx, sy) / 10;
    d.name = QStringLiteral("prostokąt");
    return d;
}

// The mark's fill: in no colour scale nor the terrain's tints, nor between two of them.
bool IsMarkColour(QRgb c) {
    // The mark colour within 40 on each channel, loose enough to catch its antialiased edge.
    return Near(c, CorrectionMap::HeightMarkColour().rgb(), 40);
}

// Pixels of the height mark on the row `dy` below the mark's centre, across it.
int MarkPixelsInRow(const QImage& im, QPointF centre, double t, double dy) {
    // Steps one pixel at a time from -1.2 t to 1.2 t across the mark. It counts how wide the mark
    // is on that row, about 2.4 t + 1 samples in all.
    int count = 0;
    for (double dx = -1.2 * t; dx <= 1.2 * t; dx += 1)
        count += IsMarkColour(Pixel(im, centre + QPointF(dx, dy)));
    return count;
}

// Cluster's sizes against the map's sizes: up to 60 stations every number is drawn, beyond
// that only the outliers'.
void ClusterRows() {
    // Pairs 30 or 90 ordinary stations with a large or small picture. With the eight outliers that
    // is 38 or 98 stations, either side of 60.
    QTest::addColumn<int>("ordinary");
    QTest::addColumn<QSize>("size");
    QTest::newRow("few stations, large") << 30 << QSize(1600, 1200);
    QTest::newRow("few stations, small") << 30 << QSize(800, 600);
    QTest::newRow("many stations, large") << 90 << QSize(1600, 1200);
    QTest::newRow("many stations, small") << 90 << QSize(800, 600);
}

}  // namespace

class TestMap : public QObject {
    Q_OBJECT

  private slots:
    // Each station's pixel must be exactly the scale colour of its correction, so the dot's centre
    // is solid colour.
    void stationsTakeTheColourOfTheirCorrection() {
        const std::vector<double> v = {0.12, 0.31, 0.05, 0.44, 0.9, 0.27};
        const CorrectionMap map(Survey(v));
        const QSize size(900, 700);
        const QImage im = map.Image(size);
        QCOMPARE(im.size(), size);
        const auto layout = map.LayoutAt(QSizeF(size));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const auto& s = map.Data().stations[i];
            // layout.Pixel turns a station's metres into picture coordinates.
            const QRgb found = Pixel(im, layout.Pixel(s.x, s.y));
            QVERIFY2(found == map.CorrectionColour(v[i]).rgb(),
                     qPrintable(QStringLiteral("station %1: %2").arg(s.nr).arg(Hex(found))));
        }
        // The largest correction is the top of the scale, the smallest its bottom, and the
        // two are far apart.
        const QRgb top = map.CorrectionColour(map.ScaleHigh()).rgb();
        const QRgb bottom = map.CorrectionColour(map.ScaleLow()).rgb();
        // Station 4 has 0.9, the largest correction, and station 2 has 0.05, the smallest.
        QCOMPARE(Pixel(im, layout.Pixel(map.Data().stations[4].x, map.Data().stations[4].y)), top);
        QCOMPARE(Pixel(im, layout.Pixel(map.Data().stations[2].x, map.Data().stations[2].y)),
                 bottom);
        // At least one channel differs by more than 60 between the ends.
        QVERIFY(!Near(top, bottom, 60));
        // Beyond the scale the colour stays at its ends.
        QCOMPARE(map.CorrectionColour(5.0).rgb(), top);
        QCOMPARE(map.CorrectionColour(-5.0).rgb(), bottom);
    }

    // With the anomaly shown the colours, the scale, the titles follow the anomaly; without
    // anomalies the switch changes nothing. Labels carry the stations' names.
    void anomalySwitchColoursByTheAnomalyWithItsOwnTitles() {
        const std::vector<double> v = {0.12, 0.31, 0.05, 0.44, 0.9, 0.27};
        MapData d = Survey(v);
        // Station 3 has a NaN anomaly, so only five anomalies are finite.
        d.anomalies = {-20.0, -12.0, -31.0, std::nan(""), -25.0, -18.0};
        d.names = {"K-1", "K-2", "A", "B", "C", "D"};
        const CorrectionMap corrections(d);
        QVERIFY(!corrections.ShowsAnomaly());
        d.showAnomaly = true;
        const CorrectionMap anomaly(d);
        QVERIFY(anomaly.ShowsAnomaly());
        // The scale's ends come from the finite anomalies -12 and -31, not from the corrections.
        QCOMPARE(anomaly.ScaleHigh(), -12.0);
        QCOMPARE(anomaly.ScaleLow(), -31.0);
        QVERIFY(!anomaly.HasCorrection(3));  // no gravity observed there
        const QSize size(1000, 700);
        const QImage im = anomaly.Image(size);
        const auto layout = anomaly.LayoutAt(QSizeF(size));
        // Stations 1 and 2 hold the anomaly scale's two ends.
        for (int i : {1, 2}) {
            const auto& s = anomaly.Data().stations[static_cast<std::size_t>(i)];
            QCOMPARE(Pixel(im, layout.Pixel(s.x, s.y)),
                     anomaly.CorrectionColour(d.anomalies[static_cast<std::size_t>(i)]).rgb());
        }
        // Counts texts at a 1000 x 700 layout that begin with the prefix, to tell which title a
        // map carries.
        const auto count = [](const CorrectionMap& m, const QString& prefix) {
            const auto texts = m.Texts(m.LayoutAt(QSizeF(1000, 700)));
            return std::count_if(texts.begin(), texts.end(),
                                 [&](const auto& n) { return n.text.startsWith(prefix); });
        };
        QCOMPARE(count(anomaly, QStringLiteral("Zupełna anomalia Bouguera [mGal]")), 1);
        QCOMPARE(count(anomaly, QStringLiteral("Poprawka [mGal]")), 0);
        QCOMPARE(count(corrections, QStringLiteral("Poprawka [mGal]")), 1);
        QCOMPARE(count(corrections, QStringLiteral("Zupełna anomalia")), 0);
        QStringList labels;
        for (const auto& l : anomaly.Labels(layout))
            labels << l.text;
        // Labels show the names given: station 1 is "K-2", not its number.
        QVERIFY2(labels.contains(QStringLiteral("K-2")), qPrintable(labels.join(',')));
        // No anomalies: the switch has nothing to show.
        MapData none = Survey(v);
        none.showAnomaly = true;
        // Without anomalies showAnomaly has no effect, and the scale stays that of the
        // corrections.
        QVERIFY(!CorrectionMap(none).ShowsAnomaly());
        QCOMPARE(CorrectionMap(none).ScaleHigh(), corrections.ScaleHigh());
    }

    void colourBarRunsFromTheSmallestToTheLargestCorrection() {
        const std::vector<double> v = {0.12, 0.31, 0.05, 0.44, 0.9, 0.27};
        const CorrectionMap map(Survey(v));
        const QSize size(1000, 700);
        const QImage im = map.Image(size);
        // The bar's rectangle comes from the layout for the same size as the image.
        const QRectF b = map.LayoutAt(QSizeF(size)).colourBar;
        QVERIFY(!b.isEmpty());
        // The bar lies right of the frame and inside the picture.
        QVERIFY(b.left() > map.LayoutAt(QSizeF(size)).frame.right());
        QVERIFY(b.right() < size.width() && b.bottom() < size.height());
        const double x = b.center().x();
        const QRgb top = map.CorrectionColour(map.ScaleHigh()).rgb();
        const QRgb bottom = map.CorrectionColour(map.ScaleLow()).rgb();
        const QRgb middle = map.CorrectionColour((map.ScaleLow() + map.ScaleHigh()) / 2).rgb();
        // Samples two pixels in from the bar's top and bottom at its centre column. The top shows
        // the highest value, so the bar rises from low to high.
        QVERIFY2(Near(Pixel(im, {x, b.top() + 2}), top, 8),
                 qPrintable(Hex(Pixel(im, {x, b.top() + 2}))));
        QVERIFY2(Near(Pixel(im, {x, b.bottom() - 2}), bottom, 8),
                 qPrintable(Hex(Pixel(im, {x, b.bottom() - 2}))));
        // The midpoint value at the bar's middle shows the colours run evenly along it, within a
        // tolerance of 8.
        QVERIFY(Near(Pixel(im, {x, b.center().y()}), middle, 8));
    }

    void outliersAreClippedToTheScaleAndRinged() {
        // Eight ordinary corrections, one far above and one far below them.
        const std::vector<double> v = {1.0, 1.1, 0.9, 1.05, 0.95, 1.02, 6.0, 0.98, -2.0, 1.04};
        const CorrectionMap map(Survey(v));
        const QSize size(1600, 1200);
        const QImage im = map.Image(size);
        const auto layout = map.LayoutAt(QSizeF(size));
        const QRgb ring = CorrectionMap::RingColour().rgb();
        for (int i : {6, 8}) {
            const auto& s = map.Data().stations[static_cast<std::size_t>(i)];
            const QPointF c = layout.Pixel(s.x, s.y);
            const QRgb colour = Pixel(im, c);
            // An outlier's dot takes the scale end on its side. The scale is thus set by the other
            // stations, and the outlier is clamped.
            QCOMPARE(colour, map.CorrectionColour(i == 6 ? map.ScaleHigh() : map.ScaleLow()).rgb());
            // The ring sits at 1.9 dot radii; its middle is the ring colour all round.
            for (const QPointF dir : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1)}) {
                // Checks right, left and down (image y grows downwards) at 1.9 dot radii.
                const QRgb r = Pixel(im, c + dir * (layout.dotRadius * 1.9));
                QVERIFY2(Near(r, ring, 40), qPrintable(Hex(r)));
            }
        }
        // An ordinary station has no ring.
        const auto& s0 = map.Data().stations[0];
        const QPointF c0 = layout.Pixel(s0.x, s0.y);
        // At the same distance an ordinary station shows nothing near the ring colour, even within
        // a loose 60.
        QVERIFY(!Near(Pixel(im, c0 + QPointF(layout.dotRadius * 1.9, 0)), ring, 60));
    }

    void theScaleIsThatOfTheStationsSummed() {
        // The scale itself is told in test_statistics.cpp; here what the map hands it. The
        // last correction belongs to no station, and the 0 of the station without triangles
        // would be an outlier.
        MapData d = Survey({1.0, 1.1, 0.9, 1.05, 0.95, 1.02, 6.0, 0.98, -2.0, 1.04, 0.0, 1.2}, 11);
        // Flags one entry per station; only station 10, whose correction is 0.0, has no triangles.
        d.withoutTriangles.assign(11, false);
        d.withoutTriangles[10] = true;
        const CorrectionMap map(d);
        // 0.9 and 1.1 are the extremes of the eight ordinary corrections. The 0.0 of station 10,
        // the 6.0 and -2.0 outliers and the unmatched 1.2 are all left out.
        QCOMPARE(map.ScaleLow(), 0.9);
        QCOMPARE(map.ScaleHigh(), 1.1);
        // The whole scale, 0.9 to 1.1, is above zero, and Diverging is false.
        QVERIFY(!map.Diverging());
        QCOMPARE(map.OutlierCount(), 2);
        QVERIFY(map.IsOutlier(6) && map.IsOutlier(8));
        // Station 10 is not an outlier despite its 0.0. Index 11 has no station and -1 is out of
        // range; both simply answer false.
        QVERIFY(!map.IsOutlier(10) && !map.IsOutlier(11) && !map.IsOutlier(-1));
    }

    void correctionsOfBothSignsMeetAtWhite() {
        // Corrections from -0.4 to 0.8 span zero.
        const std::vector<double> v = {-0.4, -0.1, 0.0, 0.2, 0.8, 0.5};
        const CorrectionMap map(Survey(v));
        const QColor zero = map.CorrectionColour(0.0);
        // Zero is near white, each channel above 230.
        QVERIFY(zero.red() > 230 && zero.green() > 230 && zero.blue() > 230);
        QVERIFY(map.CorrectionColour(-0.4).blue() > map.CorrectionColour(-0.4).red());
        QVERIFY(map.CorrectionColour(0.8).red() > map.CorrectionColour(0.8).blue());
        // The ends are the extreme corrections even though they differ in size.
        QCOMPARE(map.CorrectionColour(-0.4).rgb(), map.CorrectionColour(map.ScaleLow()).rgb());
        QCOMPARE(map.CorrectionColour(0.8).rgb(), map.CorrectionColour(map.ScaleHigh()).rgb());
        // 0.5 and 0.8 still differ, so the positive side does not reach its end colour before 0.8.
        QVERIFY(map.CorrectionColour(0.8).rgb() != map.CorrectionColour(0.5).rgb());
    }

    void terrainIsTintedByHeightAndPaperStaysPaper() {
        // Two level squares apart from each other, at 100 m and at 200 m; no stations.
        MapData d;
        for (double z : {100.0, 200.0}) {
            // One square spans x 0..100, the other 300..400. The gap between x 100 and 300 has no
            // triangles.
            const double x0 = z == 100 ? 0 : 300;
            d.terrain.push_back({x0, 0, z});
            d.terrain.push_back({x0 + 100, 0, z});
            d.terrain.push_back({x0 + 100, 100, z});
            d.terrain.push_back({x0, 100, z});
        }
        d.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
        const CorrectionMap map(d);
        // The height range comes from the terrain alone: 100 to 200.
        QCOMPARE(map.HeightMin(), 100.0);
        QCOMPARE(map.HeightMax(), 200.0);
        QVERIFY(map.HeightColour(100).rgb() != map.HeightColour(200).rgb());

        const QSize size(800, 500);
        const QImage im = map.Image(size);
        const auto layout = map.LayoutAt(QSizeF(size));
        // With no stations and no corrections there is no colour bar.
        QVERIFY(layout.colourBar.isEmpty());  // nothing to scale
        // Level ground keeps its tint exactly: no hillshade on it.
        QCOMPARE(Pixel(im, layout.Pixel(50, 50)), map.HeightColour(100).rgb());
        QCOMPARE(Pixel(im, layout.Pixel(350, 50)), map.HeightColour(200).rgb());
        // x = 200 falls in the gap between the squares, inside the frame but with no triangle, and
        // shows the map background.
        QCOMPARE(Pixel(im, layout.Pixel(200, 50)), CorrectionMap::MapBackground().rgb());
        // Two pixels in from the bottom-left and top-right corners lie outside the frame on paper.
        QCOMPARE(Pixel(im, {2, size.height() - 2.0}), CorrectionMap::Paper().rgb());
        QCOMPARE(Pixel(im, {size.width() - 2.0, 2}), CorrectionMap::Paper().rgb());
    }

    void slopesFacingTheLightAreLighter() {
        // A ridge running north-south: the west face looks towards the north-west light.
        // The samples lie halfway between two 5 m contours.
        MapData d;
        // The ridge runs along x = 100 at 80 m and falls to 0 at x = 0 and x = 200.
        d.terrain = {{0, 0, 0},   {100, 0, 80},   {200, 0, 0},
                     {0, 100, 0}, {100, 100, 80}, {200, 100, 0}};
        d.triangles = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
        const CorrectionMap map(d);
        const QSize size(800, 500);
        const QImage im = map.Image(size);
        const auto layout = map.LayoutAt(QSizeF(size));
        // Both samples sit 71.875 m from the ridge, at 22.5 m height (80 x 28.125 / 100). With the
        // same height and tint, only the shading can differ.
        const QColor west = QColor(Pixel(im, layout.Pixel(28.125, 50)));
        const QColor east = QColor(Pixel(im, layout.Pixel(171.875, 50)));
        // West must be over 20 lightness points lighter than east.
        QVERIFY2(west.lightness() > east.lightness() + 20,
                 qPrintable(Hex(west.rgb()) + " vs " + Hex(east.rgb())));
    }

    void layoutKeepsTheAspectRatio() {
        // A survey four times as tall as wide, on a wide picture.
        MapData d;
        // Stations only, no terrain, spanning 100 m east and 400 m north.
        d.stations = {{1, 0, 0, 0, 1}, {2, 100, 400, 0, 1}, {3, 50, 200, 0, 1}};
        d.corrections = {0.1, 0.2, 0.3};
        const CorrectionMap map(d);
        for (const QSizeF size : {QSizeF(1600, 600), QSizeF(500, 1400)}) {
            const auto layout = map.LayoutAt(size);
            const QPointF a = layout.Pixel(0, 0), b = layout.Pixel(100, 400);
            // The pixel height is exactly four times the pixel width, so both axes share one
            // scale.
            QVERIFY(std::abs((b.x() - a.x()) * 4 - (a.y() - b.y())) < 1e-6);
            QVERIFY(b.x() > a.x());  // x to the right
            QVERIFY(b.y() < a.y());  // y up
            for (const auto& s : map.Data().stations)
                QVERIFY(layout.frame.contains(layout.Pixel(s.x, s.y)));
            // Frame and colour bar both fit the picture and do not overlap, whether it is wide or
            // tall.
            QVERIFY(QRectF(QPointF(0, 0), size).contains(layout.frame));
            QVERIFY(QRectF(QPointF(0, 0), size).contains(layout.colourBar));
            QVERIFY(!layout.frame.intersects(layout.colourBar));
            // Back and forth between metres and pixels.
            const QPointF w = layout.World(layout.Pixel(37, 211));
            QVERIFY(std::abs(w.x() - 37) < 1e-6 && std::abs(w.y() - 211) < 1e-6);
        }
    }

    void outlierNumbersNeverOverlap_data() { ClusterRows(); }
    void outlierNumbersNeverOverlap() {
        QFETCH(int, ordinary);
        QFETCH(QSize, size);
        const CorrectionMap map(Cluster(ordinary));
        // Cluster's eight values from 5.0 are the only outliers.
        QCOMPARE(map.OutlierCount(), 8);
        const auto layout = map.LayoutAt(QSizeF(size));
        const double r = layout.dotRadius;
        const auto labels = map.Labels(layout);
        // Pixel centre of station i in this layout.
        auto middle = [&](int i) {
            const auto& s = map.Data().stations[static_cast<std::size_t>(i)];
            return layout.Pixel(s.x, s.y);
        };
        // Distance from a point to the nearest point of a rectangle, zero inside it. Example: a
        // box from (0,0) to (10,10) and the point (13,14) give dx 3, dy 4, distance 5.
        auto distance = [](const QRectF& q, QPointF c) {
            const double dx = c.x() - std::clamp(c.x(), q.left(), q.right());
            const double dy = c.y() - std::clamp(c.y(), q.top(), q.bottom());
            return std::hypot(dx, dy);
        };

        int outliers = 0;
        for (std::size_t a = 0; a < labels.size(); ++a) {
            const auto& e = labels[a];
            // Each label is the station's number; e.station indexes the stations.
            QCOMPARE(e.text, QString::number(map.Data().stations[std::size_t(e.station)].nr));
            QCOMPARE(e.outlier, map.IsOutlier(e.station));
            outliers += e.outlier;
            // Labels stay inside the frame and never overlap each other.
            QVERIFY2(layout.frame.contains(e.box), qPrintable(e.text));
            for (std::size_t b = a + 1; b < labels.size(); ++b) {
                QVERIFY2(!e.box.intersects(labels[b].box),
                         qPrintable(e.text + RectText(e.box) + " " + labels[b].text +
                                    RectText(labels[b].box)));
            }
            // No number covers a ring, its own or another's.
            for (int j = 0; j < static_cast<int>(map.Data().stations.size()); ++j) {
                if (!map.IsOutlier(j)) continue;
                // 2.1 r keeps every box clear of any ring drawn at 1.9 r.
                QVERIFY2(distance(e.box, middle(j)) >= 2.1 * r,
                         qPrintable(e.text + " over the ring of " +
                                    QString::number(map.Data().stations[std::size_t(j)].nr)));
            }
            // A number sits by its own symbol, or a line leads there from the ring.
            const QPointF c = middle(e.station);
            // An unleadered number touches the area within 2.5 r of its station.
            if (e.leader.isNull()) {
                QVERIFY2(distance(e.box, c) <= 2.5 * r, qPrintable(e.text));
            } else {
                QVERIFY(e.outlier);
                // A leader starts on or just outside the ring, between 1.9 r and 2.5 r from the
                // centre, and ends on its box within half a pixel.
                const double start = QLineF(c, e.leader.p1()).length();
                QVERIFY2(start >= 1.9 * r && start <= 2.5 * r, qPrintable(e.text));
                QVERIFY(e.box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(e.leader.p2()));
                QVERIFY(distance(e.box, c) > 2.5 * r);
            }
        }
        // There is room for every outlier's number.
        QCOMPARE(outliers, 8);
        // With 98 stations, only the eight outliers are numbered.
        if (ordinary > 60) QCOMPARE(static_cast<int>(labels.size()), 8);

        // The fixture packs the outliers tightly enough that numbers put up and right of
        // each ring, as they were, run into each other.
        std::vector<QRectF> fixedPlaces;
        // Each outlier's box, same size, is placed with its lower-left corner 1.7 r right of and
        // 1.7 r above its centre.
        for (const auto& e : labels) {
            if (!e.outlier) continue;
            fixedPlaces.emplace_back(
                middle(e.station) + QPointF(1.7 * r, -1.7 * r - e.box.height()), e.box.size());
        }
        bool clash = false;
        for (std::size_t a = 0; a < fixedPlaces.size(); ++a) {
            for (std::size_t b = a + 1; b < fixedPlaces.size(); ++b)
                clash = clash || fixedPlaces[a].intersects(fixedPlaces[b]);
        }
        // At least one pair of those fixed boxes must overlap, or the fixture would not exercise
        // the placement.
        QVERIFY(clash);
    }

    void legendTextStaysInsideThePicture_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        // Seven sizes, each with a wide 800 x 200 and a tall 200 x 500 rectangle: 14 rows named
        // like "400x900 wide".
        for (const QSize z : {QSize(400, 900), QSize(1600, 1200), QSize(900, 300), QSize(3000, 500),
                              QSize(500, 1400), QSize(320, 240), QSize(100, 100)}) {
            const QString name = QStringLiteral("%1x%2").arg(z.width()).arg(z.height());
            QTest::newRow(qPrintable(name + " wide")) << z << 800.0 << 200.0;
            QTest::newRow(qPrintable(name + " tall")) << z << 200.0 << 500.0;
        }
    }
    void legendTextStaysInsideThePicture() {
        QFETCH(QSize, size);
        QFETCH(double, sx);
        QFETCH(double, sy);
        // Tiny negative corrections give long tick numbers; outliers at both ends, a station
        // without triangles, one off the terrain's height, one partly on the terrain and one
        // without a correction fill every row of the legend.
        MapData d = Rectangle(sx, sy);
        // Values run from -0.000123456789 to about -0.000108387 for k = 11, giving long tick
        // labels.
        for (std::size_t k = 0; k < d.corrections.size(); ++k)
            d.corrections[k] = -0.000123456789 + 1.37e-6 * static_cast<double>(k);
        // -0.75 at station 3 and 0.25 at station 8 are the two outliers counted below.
        d.corrections[3] = -0.75;
        d.corrections[8] = 0.25;
        // Leaves 11 corrections for 12 stations, so station 11 has none.
        d.corrections.pop_back();
        // Station 5 has no triangles, station 1 is off the terrain height by -1.25 m, and station
        // 2 is partly on the terrain. Each vector is shorter than the stations, and the missing
        // entries read false or empty.
        d.withoutTriangles = {false, false, false, false, false, true};
        d.offTerrainHeight = {false, true};
        d.heightDifferences = {std::nullopt, -1.25};
        d.partlyOnTerrain = {false, false, true};
        const CorrectionMap map(d);
        QCOMPARE(map.OutlierCount(), 2);
        QCOMPARE(map.PartlyOnTerrainCount(), 1);

        const auto layout = map.LayoutAt(QSizeF(size));
        const QRectF picture(QPointF(0, 0), QSizeF(size));
        const auto texts = map.Texts(layout);
        for (std::size_t a = 0; a < texts.size(); ++a) {
            const auto& n = texts[a];
            // Every text box lies inside the picture, off the frame and clear of every other box.
            QVERIFY2(picture.contains(n.box), qPrintable(n.text + RectText(n.box)));
            QVERIFY2(!n.box.intersects(layout.frame), qPrintable(n.text));
            for (std::size_t b = a + 1; b < texts.size(); ++b) {
                QVERIFY2(!n.box.intersects(texts[b].box),
                         qPrintable(n.text + " / " + texts[b].text));
            }
        }
        // Nothing reaches the picture's edge.
        const QImage im = map.Image(size);
        // The outermost rows and columns stay paper at every size.
        for (int x = 0; x < size.width(); ++x) {
            for (int y : {0, size.height() - 1})
                QCOMPARE(im.pixel(x, y) | 0xff000000u, CorrectionMap::Paper().rgb());
        }
        for (int y = 0; y < size.height(); ++y) {
            for (int x : {0, size.width() - 1})
                QCOMPARE(im.pixel(x, y) | 0xff000000u, CorrectionMap::Paper().rgb());
        }
        // Only the 100 x 100 rows stop here; 320 x 240 goes on to the full legend.
        if (std::min(size.width(), size.height()) < 200) return;

        // On a picture of a usable size the whole legend is there.
        QVERIFY(picture.contains(layout.colourBar) && !layout.colourBar.intersects(layout.frame));
        auto found = [&](const QString& prefix) {
            return std::count_if(texts.begin(), texts.end(),
                                 [&](const auto& n) { return n.text.startsWith(prefix); });
        };
        QCOMPARE(found(QStringLiteral("Mapa poprawek topograficznych")), 1);
        QCOMPARE(found(QStringLiteral("Poprawka [mGal]")), 1);
        // Numbers use a decimal comma: the extremes -0.75 and 0.25 appear as "-0,75" and "0,25".
        QCOMPARE(found(QStringLiteral("od -0,75")), 1);
        QCOMPARE(found(QStringLiteral("do 0,25")), 1);
        // At least two tick labels begin with "-0,0001", from the tiny corrections.
        QVERIFY(found(QStringLiteral("-0,0001")) >= 2);  // ticks
        QCOMPARE(found(QStringLiteral("odstające poprawki: 2")), 1);
        QCOMPARE(found(QStringLiteral("brak trójkątów w promieniu: 1")), 1);
        // heightTolerance is left unset here, and the row reads 1 m.
        QCOMPARE(found(QStringLiteral("wysokość różna od terenu o więcej niż 1 m: 1")), 1);
        QCOMPARE(found(QStringLiteral("bez poprawki")), 1);
        QCOMPARE(found(QStringLiteral("Wysokość terenu [m]")), 1);
        QCOMPARE(found(QStringLiteral("Skala")), 1);
    }

    void theFrameTakesTheFreeWidthOrHeight_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        // Five survey shapes times five picture sizes: 25 rows.
        const std::pair<const char*, QPointF> shapes[] = {{"2:1", {1000, 500}},
                                                          {"2:3", {400, 600}},
                                                          {"square", {300, 300}},
                                                          {"6:1", {1200, 200}},
                                                          {"1:6", {200, 1200}}};
        for (const QSize z : {QSize(1600, 1200), QSize(1100, 790), QSize(400, 900), QSize(900, 300),
                              QSize(3000, 500)}) {
            for (const auto& [name, k] : shapes) {
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3")
                                             .arg(z.width())
                                             .arg(z.height())
                                             .arg(QLatin1String(name))))
                    << z << k.x() << k.y();
            }
        }
    }
    void theFrameTakesTheFreeWidthOrHeight() {
        QFETCH(QSize, size);
        QFETCH(double, sx);
        QFETCH(double, sy);
        const CorrectionMap map(Rectangle(sx, sy));
        const auto layout = map.LayoutAt(QSizeF(size));
        // The layout's text height is the unit for margins and labels.
        const double f = layout.textHeight;
        const QRectF picture(QPointF(0, 0), QSizeF(size));
        QVERIFY(picture.contains(layout.frame) && picture.contains(layout.legend));
        QVERIFY(!layout.legend.isEmpty() && !layout.legend.intersects(layout.frame));
        // What is left once the margins, the title and the coordinate labels are taken: the
        // frame, keeping the survey's shape, spans nearly all of its width or of its height,
        // wherever the legend goes.
        const double freeWidth = size.width() - 6 * f, freeHeight = size.height() - 8 * f;
        QVERIFY2(
            layout.frame.width() >= 0.9 * freeWidth || layout.frame.height() >= 0.9 * freeHeight,
            qPrintable(RectText(layout.frame) +
                       QStringLiteral(" in %1 x %2").arg(freeWidth).arg(freeHeight)));
        // Any empty band is shared out above and below the figure, not left on one side.
        const double top = layout.titleAt.y();
        const double bottom =
            size.height() - std::max(layout.frame.bottom() + 1.8 * f, layout.legend.bottom());
        // The two bands may differ by less than two text heights.
        QVERIFY2(std::abs(top - bottom) < 2 * f,
                 qPrintable(QStringLiteral("%1 %2").arg(top).arg(bottom)));
    }

    void stationsWithoutTrianglesStandApart_data() {
        // How their 0 would sway the scale is told in test_statistics.cpp; here the map.
        QTest::addColumn<QList<double>>("corrections");
        QTest::addColumn<QString>("range");  // in the subtitle
        // Station 4 holds 0.0 in both rows. Summed without it, the range is 0.3..0.9 in the first
        // row and 0.9..1.1 in the second, where the 0.0 would otherwise be an outlier.
        QTest::newRow("scale") << QList<double>{0.5, 0.7, 0.3, 0.9, 0.0, 0.6, 0.4, 0.8}
                               << QStringLiteral("poprawki 0,300 – 0,900 mGal");
        QTest::newRow("outlier") << QList<double>{1.0, 1.1, 0.9, 1.05, 0.0, 1.02, 0.98, 0.95}
                                 << QStringLiteral("poprawki 0,900 – 1,100 mGal");
    }
    void stationsWithoutTrianglesStandApart() {
        QFETCH(QList<double>, corrections);
        QFETCH(QString, range);
        MapData d = Survey(std::vector<double>(corrections.begin(), corrections.end()));
        const CorrectionMap plain(d);
        // With no flags, no station counts as without triangles.
        QCOMPARE(plain.WithoutTrianglesCount(), 0);

        d.withoutTriangles = {false, false, false, false, true};  // shorter than the stations
        const CorrectionMap map(d);
        QVERIFY(map.WithoutTriangles(4));
        // Index 5 lies past the five flags given, and -1 and 99 past the stations; all read false.
        QVERIFY(!map.WithoutTriangles(5) && !map.WithoutTriangles(-1) && !map.WithoutTriangles(99));
        QCOMPARE(map.WithoutTrianglesCount(), 1);
        // The flagged station still has a correction, but it is never called an outlier.
        QVERIFY(map.HasCorrection(4));
        QVERIFY(!map.IsOutlier(4));

        // A crossed square, hollow: dark where its lines cross and at its corners, where a
        // dot has nothing; the ordinary stations keep their coloured dots.
        const QSize size(1600, 1200);
        const QImage im = map.Image(size);
        const auto layout = map.LayoutAt(QSizeF(size));
        const double r = layout.dotRadius;
        // At least 6 pixels, so the samples at 0.9 r land well inside the symbol.
        QVERIFY(r >= 6);
        auto c = [&](int i) {
            const auto& s = map.Data().stations[static_cast<std::size_t>(i)];
            return layout.Pixel(s.x, s.y);
        };
        const QColor cross(Pixel(im, c(4)));
        QVERIFY2(cross.lightness() < 90, qPrintable(Hex(cross.rgb())));
        // The square's corner at (0.9 r, 0.9 r) is dark.
        const QColor corner(Pixel(im, c(4) + QPointF(0.9 * r, 0.9 * r)));
        QVERIFY2(corner.lightness() < 130, qPrintable(Hex(corner.rgb())));
        const auto layoutPlain = plain.LayoutAt(QSizeF(size));
        const auto& s4 = plain.Data().stations[4];
        // Unflagged, station 4 is an ordinary dot in the colour of 0.0.
        QCOMPARE(Pixel(plain.Image(size), layoutPlain.Pixel(s4.x, s4.y)),
                 plain.CorrectionColour(0.0).rgb());
        for (int i : {0, 3, 7}) {
            QCOMPARE(Pixel(im, c(i)), map.CorrectionColour(corrections[i]).rgb());
            // (0.9 r, 0.9 r) is about 1.27 r from the centre, outside a round dot, so ordinary
            // stations show light ground there.
            const QColor beside(Pixel(im, c(i) + QPointF(0.9 * r, 0.9 * r)));
            QVERIFY2(beside.lightness() > 150, qPrintable(Hex(beside.rgb())));
        }

        // The legend names them, and only when there are any.
        auto listed = [](const CorrectionMap& m) {
            const auto n = m.Texts(m.LayoutAt(QSizeF(1600, 1200)));
            return std::any_of(n.begin(), n.end(), [](const auto& x) {
                return x.text == QStringLiteral("brak trójkątów w promieniu: 1");
            });
        };
        QVERIFY(listed(map));
        QVERIFY(!listed(plain));
        // The corrections' range in the subtitle is that of the corrections summed.
        const auto texts = map.Texts(layout);
        QVERIFY(std::any_of(texts.begin(), texts.end(),
                            [&](const auto& x) { return x.text.endsWith(range); }));
    }

    void stationsOffTheTerrainHeightAreMarked_data() {
        QTest::addColumn<QList<double>>("corrections");
        QTest::addColumn<int>("station");
        QTest::addColumn<double>("dz");
        QTest::addColumn<bool>("withoutTriangles");
        // The station marked holds an end of the scale, or is an outlier, or has no
        // triangles: leaving it out of the scale would show.
        const QList<double> spread{0.12, 0.31, 0.05, 0.44, 0.9, 0.27, 0.5, 0.6};
        QTest::newRow("above, top of the scale") << spread << 4 << 2.35 << false;
        QTest::newRow("below, bottom of the scale") << spread << 2 << -3.5 << false;
        QTest::newRow("above, outlier")
            << QList<double>{1.0, 1.1, 0.9, 1.05, 0.95, 1.02, 6.0, 0.98} << 6 << 4.0 << false;
        QTest::newRow("below, no triangles") << spread << 3 << -2.75 << true;
    }
    void stationsOffTheTerrainHeightAreMarked() {
        QFETCH(QList<double>, corrections);
        QFETCH(int, station);
        QFETCH(double, dz);
        QFETCH(bool, withoutTriangles);
        MapData d = Survey(std::vector<double>(corrections.begin(), corrections.end()));
        // 2.35 m is below this tolerance, yet that station is still marked. The mark follows
        // offTerrainHeight, not a comparison of the difference.
        d.heightTolerance = 2.5;
        if (withoutTriangles) {
            // A station without triangles gets correction 0, as in
            // stationsWithoutTrianglesStandApart.
            d.corrections[static_cast<std::size_t>(station)] = 0;
            // The flags end at the chosen station; later stations read false.
            d.withoutTriangles.assign(static_cast<std::size_t>(station) + 1, false);
            d.withoutTriangles.back() = true;
        }
        // Every station has a difference; only the flag marks one.
        d.heightDifferences.assign(d.stations.size(), 0.5);
        d.heightDifferences[static_cast<std::size_t>(station)] = dz;
        // plain differs from map only in the offTerrainHeight flag set below.
        const CorrectionMap plain(d);
        d.offTerrainHeight.assign(static_cast<std::size_t>(station) + 1, false);  // shorter
        d.offTerrainHeight.back() = true;
        const CorrectionMap map(d);

        QCOMPARE(plain.OffTerrainHeightCount(), 0);
        QCOMPARE(map.OffTerrainHeightCount(), 1);
        QVERIFY(map.OffTerrainHeight(station));
        // Neighbours and indices out of range read false.
        QVERIFY(!map.OffTerrainHeight(station - 1) && !map.OffTerrainHeight(station + 1) &&
                !map.OffTerrainHeight(-1) && !map.OffTerrainHeight(99));
        QCOMPARE(map.HeightDifference(station), std::optional<double>(dz));
        // Out of range, HeightDifference gives an empty optional.
        QVERIFY(!map.HeightDifference(-1) && !map.HeightDifference(99));
        // Its correction is real: the scale and the outliers are those of the plain map.
        QCOMPARE(map.ScaleLow(), plain.ScaleLow());
        QCOMPARE(map.ScaleHigh(), plain.ScaleHigh());
        QCOMPARE(map.OutlierCount(), plain.OutlierCount());
        QCOMPARE(map.IsOutlier(station), plain.IsOutlier(station));
        QCOMPARE(map.WithoutTriangles(station), withoutTriangles);
        // Confirms the row's premise: the ordinary station marked is a scale end.
        if (!withoutTriangles && !map.IsOutlier(station)) {
            const double v = corrections[station];
            QVERIFY(v == map.ScaleLow() || v == map.ScaleHigh());
        }

        const QSize size(1600, 1200);
        const QImage im = map.Image(size), imPlain = plain.Image(size);
        const auto layout = map.LayoutAt(QSizeF(size));
        const auto layoutPlain = plain.LayoutAt(QSizeF(size));
        // t is the mark's size in pixels for this layout.
        const double r = layout.dotRadius, t = CorrectionMap::HeightMarkRadius(layout);
        QVERIFY(r >= 6 && t >= 5);
        const auto& s = map.Data().stations[static_cast<std::size_t>(station)];
        const QPointF c = layout.Pixel(s.x, s.y);
        // Where the mark is drawn beside the station. plain is asked the same for its own layout,
        // though it draws no mark.
        const QPointF m = map.HeightMarkCentre(layout, station);
        const QPointF mPlain = plain.HeightMarkCentre(layoutPlain, station);
        // The mark lies more than a dot radius from the centre, off the dot.
        QVERIFY(QLineF(c, m).length() > r);

        // The mark's colour where the mark is, and nothing of it there without the flag.
        QCOMPARE(Pixel(im, m), CorrectionMap::HeightMarkColour().rgb());
        QVERIFY2(!IsMarkColour(Pixel(imPlain, mPlain)), qPrintable(Hex(Pixel(imPlain, mPlain))));
        QCOMPARE(MarkPixelsInRow(imPlain, mPlain, t, 0), 0);
        // Pointing up, the triangle is wider below its centre; pointing down, above it.
        const int below = MarkPixelsInRow(im, m, t, 0.35 * t);
        const int above = MarkPixelsInRow(im, m, t, -0.35 * t);
        QVERIFY2(dz > 0 ? below > above + 2 : above > below + 2,
                 qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));

        // The station's own symbol is untouched, up to its edge facing the mark.
        const QPointF towards = (m - c) / QLineF(c, m).length();
        if (withoutTriangles) {
            // Dark where the square's lines cross and at its corner facing the mark.
            for (const double k : {0.0, 0.9 * std::numbers::sqrt2}) {
                const QColor dark(Pixel(im, c + towards * (k * r)));
                QVERIFY2(dark.lightness() < 130, qPrintable(Hex(dark.rgb())));
            }
        } else {
            const QRgb colour =
                map.CorrectionColour(map.Data().corrections[std::size_t(station)]).rgb();
            // The dot's centre and the point 0.7 r towards the mark keep the correction colour, so
            // the mark does not cover the dot.
            for (const double k : {0.0, 0.7})
                QCOMPARE(Pixel(im, c + towards * (k * r)), colour);
        }
        if (map.IsOutlier(station)) {
            // An outlier's ring at 1.9 r shows on the side facing the mark too.
            const QRgb ring = Pixel(im, c + towards * (1.9 * r));
            QVERIFY2(Near(ring, CorrectionMap::RingColour().rgb(), 40), qPrintable(Hex(ring)));
        }

        // The legend names them with the tolerance and shows the mark, only when there are
        // any.
        auto listed = [](const CorrectionMap& k, const QString& text) {
            const auto n = k.Texts(k.LayoutAt(QSizeF(1600, 1200)));
            return std::count_if(n.begin(), n.end(), [&](const auto& x) { return x.text == text; });
        };
        // The tolerance 2.5 appears as "2,5" with a decimal comma.
        const QString row = QStringLiteral("wysokość różna od terenu o więcej niż 2,5 m: 1");
        QCOMPARE(listed(map, row), 1);
        QCOMPARE(listed(plain, row), 0);
        // Counts mark-coloured pixels anywhere in the legend's rectangle. More than 10 means the
        // legend shows a sample mark; plain shows none.
        auto markPixelsInLegend = [](const QImage& k, const CorrectionMap::Layout& l) {
            int count = 0;
            for (int y = static_cast<int>(l.legend.top()); y < l.legend.bottom(); ++y) {
                for (int x = static_cast<int>(l.legend.left()); x < l.legend.right(); ++x)
                    count += IsMarkColour(k.pixel(x, y) | 0xff000000u);
            }
            return count;
        };
        QVERIFY(markPixelsInLegend(im, layout) > 10);
        QCOMPARE(markPixelsInLegend(imPlain, layoutPlain), 0);
    }

    void stationsPartlyOnTerrainAreRinged_data() {
        QTest::addColumn<QList<double>>("corrections");
        QTest::addColumn<int>("station");
        QTest::addColumn<bool>("withoutTriangles");
        const QList<double> spread{0.12, 0.31, 0.05, 0.44, 0.9, 0.27, 0.5, 0.6};
        QTest::newRow("ordinary") << spread << 1 << false;
        QTest::newRow("outlier") << QList<double>{1.0, 1.1, 0.9, 1.05, 0.95, 1.02, 6.0, 0.98} << 6
                                 << false;
        QTest::newRow("no triangles") << spread << 3 << true;
    }
    void stationsPartlyOnTerrainAreRinged() {
        QFETCH(QList<double>, corrections);
        QFETCH(int, station);
        QFETCH(bool, withoutTriangles);
        // The same setup as the off-terrain rows, with the flag in partlyOnTerrain instead.
        MapData d = Survey(std::vector<double>(corrections.begin(), corrections.end()));
        if (withoutTriangles) {
            d.corrections[static_cast<std::size_t>(station)] = 0;
            d.withoutTriangles.assign(static_cast<std::size_t>(station) + 1, false);
            d.withoutTriangles.back() = true;
        }
        const CorrectionMap plain(d);
        d.partlyOnTerrain.assign(static_cast<std::size_t>(station) + 1, false);  // shorter
        d.partlyOnTerrain.back() = true;
        const CorrectionMap map(d);

        // A station without triangles keeps its square alone: it says more.
        QCOMPARE(plain.PartlyOnTerrainCount(), 0);
        // For a station without triangles the flag is ignored: it is neither counted nor reported.
        QCOMPARE(map.PartlyOnTerrainCount(), withoutTriangles ? 0 : 1);
        QCOMPARE(map.PartlyOnTerrain(station), !withoutTriangles);
        // Neighbours and indices out of range read false.
        QVERIFY(!map.PartlyOnTerrain(station - 1) && !map.PartlyOnTerrain(station + 1) &&
                !map.PartlyOnTerrain(-1) && !map.PartlyOnTerrain(99));
        // Its correction counts in the scale as any other.
        QCOMPARE(map.ScaleLow(), plain.ScaleLow());
        QCOMPARE(map.ScaleHigh(), plain.ScaleHigh());
        QCOMPARE(map.IsOutlier(station), plain.IsOutlier(station));

        const QSize size(1600, 1200);
        const QImage im = map.Image(size), imPlain = plain.Image(size);
        const auto layout = map.LayoutAt(QSizeF(size));
        // The legend's row may shift the frame: each map's own station centre.
        const auto layoutPlain = plain.LayoutAt(QSizeF(size));
        const double r = layout.dotRadius;
        QVERIFY(r >= 6);
        const auto& s = map.Data().stations[static_cast<std::size_t>(station)];
        // Centres are taken from each map's own layout.
        const QPointF c = layout.Pixel(s.x, s.y), cPlain = layoutPlain.Pixel(s.x, s.y);
        auto isRing = [](QRgb k) {
            return Near(k, CorrectionMap::PartlyOnTerrainColour().rgb(), 40);
        };
        // Round the circle between the dot and an outlier's ring: dashes of the ring's colour
        // with light gaps between them, a broken circle.
        auto around = [&](const QImage& k, QPointF centre) {
            int ring = 0, light = 0;
            for (int a = 0; a < 180; ++a) {
                // a * pi / 90 steps through a full turn in 2-degree steps.
                const double angle = a * std::numbers::pi / 90;
                const QRgb q =
                    Pixel(k, centre + QPointF(std::cos(angle), std::sin(angle)) * 1.32 * r);
                ring += isRing(q);
                light += QColor(q).lightness() > 200;
            }
            return std::pair{ring, light};
        };
        const auto [ring, light] = around(im, c);
        const auto [ringPlain, lightPlain] = around(imPlain, cPlain);
        QCOMPARE(ringPlain, 0);
        if (withoutTriangles) {
            QCOMPARE(ring, 0);
        } else {
            // More than 60 ring-coloured and more than 20 light samples: dashes with gaps, not a
            // solid circle.
            QVERIFY2(ring > 60 && light > 20,
                     qPrintable(QStringLiteral("%1 dashed, %2 light").arg(ring).arg(light)));
        }
        // The dot keeps its colour, and an outlier its ring.
        if (!withoutTriangles) {
            const QRgb colour =
                map.CorrectionColour(map.Data().corrections[std::size_t(station)]).rgb();
            // The dot's centre and the point 0.7 r right keep the correction colour.
            for (const double k : {0.0, 0.7})
                QCOMPARE(Pixel(im, c + QPointF(k * r, 0)), colour);
        }
        if (map.IsOutlier(station)) {
            // An outlier's ring at 1.9 r remains.
            const QRgb outer = Pixel(im, c + QPointF(1.9 * r, 0));
            QVERIFY2(Near(outer, CorrectionMap::RingColour().rgb(), 40), qPrintable(Hex(outer)));
        }

        // The legend names them with a ring of its own, only when there are any.
        auto listed = [](const CorrectionMap& k, const QString& text) {
            const auto n = k.Texts(k.LayoutAt(QSizeF(1600, 1200)));
            return std::count_if(n.begin(), n.end(), [&](const auto& x) { return x.text == text; });
        };
        // The exact legend row for one such station.
        const QString row = QStringLiteral("teren pokrywa mniej niż 99 % dysku: 1");
        QCOMPARE(listed(map, row), withoutTriangles ? 0 : 1);
        QCOMPARE(listed(plain, row), 0);
        // Counts dashed-ring-coloured pixels inside the legend's rectangle.
        auto ringPixelsInLegend = [&](const QImage& k, const CorrectionMap::Layout& l) {
            int count = 0;
            for (int y = static_cast<int>(l.legend.top()); y < l.legend.bottom(); ++y) {
                for (int x = static_cast<int>(l.legend.left()); x < l.legend.right(); ++x)
                    count += isRing(k.pixel(x, y) | 0xff000000u);
            }
            return count;
        };
        QCOMPARE(ringPixelsInLegend(imPlain, layoutPlain), 0);
        if (!withoutTriangles) QVERIFY(ringPixelsInLegend(im, layout) > 10);
    }

    void heightMarksStayClearOfTheNumbers_data() { ClusterRows(); }
    void heightMarksStayClearOfTheNumbers() {
        QFETCH(int, ordinary);
        QFETCH(QSize, size);
        // Every third station marked, outliers among them.
        MapData d = Cluster(ordinary);
        // resize fills new entries with false and empty optionals, so unflagged stations have no
        // difference.
        d.offTerrainHeight.resize(d.stations.size());
        d.heightDifferences.resize(d.stations.size());
        std::vector<int> marked;
        // Flags indices 0, 3, 6 and so on. The outliers follow the ordinary stations, so some of
        // them are flagged too.
        for (std::size_t i = 0; i < d.stations.size(); i += 3) {
            d.offTerrainHeight[i] = true;
            // Even indices get +3 m and odd ones -3 m, so marks point both ways.
            d.heightDifferences[i] = i % 2 ? -3.0 : 3.0;
            marked.push_back(static_cast<int>(i));
        }
        const CorrectionMap map(d);
        QCOMPARE(map.OutlierCount(), 8);
        const auto layout = map.LayoutAt(QSizeF(size));
        const double t = CorrectionMap::HeightMarkRadius(layout);
        auto distance = [](const QRectF& q, QPointF c) {
            const double dx = c.x() - std::clamp(c.x(), q.left(), q.right());
            const double dy = c.y() - std::clamp(c.y(), q.top(), q.bottom());
            return std::hypot(dx, dy);
        };
        const auto labels = map.Labels(layout);
        std::vector<int> numbered;
        for (const auto& e : labels) {
            numbered.push_back(e.station);
            for (int j : marked) {
                const QPointF m = map.HeightMarkCentre(layout, j);
                // No number comes within t of any mark's centre.
                QVERIFY2(distance(e.box, m) >= t, qPrintable(e.text + " over a mark"));
            }
        }
        // Few stations off the terrain's height are numbered even among many stations, where
        // the outliers' packed rings and numbers leave room.
        auto at = [&](int i) {
            const auto& s = map.Data().stations[static_cast<std::size_t>(i)];
            return layout.Pixel(s.x, s.y);
        };
        int clear = 0;
        for (int j : marked) {
            bool nearOutlier = false;
            for (int k = 0; k < static_cast<int>(map.Data().stations.size()); ++k)
                nearOutlier = nearOutlier || (map.IsOutlier(k) && QLineF(at(j), at(k)).length() <
                                                                      12 * layout.dotRadius);
            if (nearOutlier) continue;
            ++clear;
            // Every flagged station away from the outliers must be numbered, even with 98
            // stations.
            QVERIFY2(std::find(numbered.begin(), numbered.end(), j) != numbered.end(),
                     qPrintable(QString::number(map.Data().stations[std::size_t(j)].nr)));
        }
        // At least eight flagged stations must fall outside the outliers' neighbourhood.
        QVERIFY(clear >= 8);
    }

    void partialRingsStayClearOfTheNumbers_data() { ClusterRows(); }
    void partialRingsStayClearOfTheNumbers() {
        QFETCH(int, ordinary);
        QFETCH(QSize, size);
        // Every other station ringed, outliers among them.
        MapData d = Cluster(ordinary);
        d.partlyOnTerrain.resize(d.stations.size());
        // Flags every even index, outliers included.
        for (std::size_t i = 0; i < d.stations.size(); i += 2)
            d.partlyOnTerrain[i] = true;
        const CorrectionMap map(d);
        QCOMPARE(map.OutlierCount(), 8);
        QVERIFY(map.PartlyOnTerrainCount() > 0);
        const auto layout = map.LayoutAt(QSizeF(size));
        const double r = layout.dotRadius;
        auto distance = [](const QRectF& q, QPointF c) {
            const double dx = c.x() - std::clamp(c.x(), q.left(), q.right());
            const double dy = c.y() - std::clamp(c.y(), q.top(), q.bottom());
            return std::hypot(dx, dy);
        };
        const auto labels = map.Labels(layout);
        QVERIFY(!labels.empty());
        // No number covers a dashed ring, its own or another's.
        for (const auto& e : labels) {
            for (int j = 0; j < static_cast<int>(map.Data().stations.size()); ++j) {
                if (!map.PartlyOnTerrain(j)) continue;
                const auto& s = map.Data().stations[static_cast<std::size_t>(j)];
                // 1.5 r keeps every box outside the 1.32 r circle where
                // stationsPartlyOnTerrainAreRinged finds the dashes.
                QVERIFY2(distance(e.box, layout.Pixel(s.x, s.y)) >= 1.5 * r,
                         qPrintable(e.text + " over the ring of " + QString::number(s.nr)));
            }
        }
    }

    void stationUnderThePixel() {
        // Four stations spread along the diagonal, with room between them at 800 x 600.
        const CorrectionMap map(Survey({0.1, 0.2, 0.3, 0.4}));
        const auto layout = map.LayoutAt(QSizeF(800, 600));
        for (int i = 0; i < 4; ++i) {
            const auto& s = map.Data().stations[static_cast<std::size_t>(i)];
            const QPointF c = layout.Pixel(s.x, s.y);
            // A point up to one dot radius from a centre finds that station; 20 pixels further
            // finds none (-1).
            QCOMPARE(map.StationAt(layout, c), i);
            QCOMPARE(map.StationAt(layout, c + QPointF(layout.dotRadius, 0)), i);
            QCOMPARE(map.StationAt(layout, c + QPointF(layout.dotRadius + 20, 0)), -1);
        }
    }

    void inputsWithNothingToScaleStillDraw_data() {
        QTest::addColumn<int>("kind");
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
        QFETCH(int, kind);
        MapData d;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Each kind leaves something with no extent or no value to scale: no data, one station,
        // equal corrections, one spot, no stations, missing corrections, non-finite corrections,
        // level terrain or a zero radius.
        switch (kind) {
            case 0:
                break;
            case 1:
                d.stations = {{7, 1000, 2000, 50, 1}};
                d.corrections = {0.25};
                d.radius = 50;
                break;
            case 2:
                d = Survey({0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3});
                break;
            case 3:
                // All three vertices and both stations sit at (5, 5).
                d.terrain = {{5, 5, 1}, {5, 5, 1}, {5, 5, 1}};
                d.triangles = {{0, 1, 2}};
                d.stations = {{1, 5, 5, 1, 1}, {2, 5, 5, 1, 1}};
                d.corrections = {0.0, 0.0};
                break;
            case 4:
                d = Survey({}, 0);
                break;
            case 5:
                // Six stations with two corrections: stations 2..5 have none.
                d = Survey({0.1, 0.2}, 6);
                break;
            case 6:
                // Stations 0 and 2 get NaN and infinity.
                d = Survey({nan, 0.1, std::numeric_limits<double>::infinity(), 0.3});
                break;
            case 7:
                d = Survey({0.1, 0.2, 0.3});
                for (auto& v : d.terrain)
                    v.z = 120;
                break;
            case 8:
                d = Survey({0.1, 0.2, 0.3});
                d.radius = 0;
                break;
        }
        const CorrectionMap map(d);
        // Down to 1 x 1, the image is exactly the requested size, and the layout's scale stays
        // finite and positive.
        for (const QSize size : {QSize(1600, 1200), QSize(240, 180), QSize(40, 30), QSize(1, 1)}) {
            const QImage im = map.Image(size);
            QCOMPARE(im.size(), size);
            const auto layout = map.LayoutAt(QSizeF(size));
            QVERIFY(std::isfinite(layout.scale) && layout.scale > 0);
        }
        // A 0 x 0 request gives a null image.
        QVERIFY(map.Image(QSize(0, 0)).isNull());

        const QSize size(800, 600);
        const QImage im = map.Image(size);
        const auto layout = map.LayoutAt(QSizeF(size));
        // All corrections equal 0.3, and station 3 takes CorrectionColour(0.3).
        if (kind == 2) {
            // Equal corrections all take the middle colour.
            const auto& s = map.Data().stations[3];
            QCOMPARE(Pixel(im, layout.Pixel(s.x, s.y)), map.CorrectionColour(0.3).rgb());
        }
        if (kind == 5) {
            // Stations the run did not reach are hollow, not coloured.
            QVERIFY(map.HasCorrection(1));
            QVERIFY(!map.HasCorrection(2));
            const auto& s = map.Data().stations[4];
            const QColor c(Pixel(im, layout.Pixel(s.x, s.y)));
            // Station 4 has no correction: near white (lightness above 200) and unsaturated (below
            // 30).
            QVERIFY2(c.saturation() < 30 && c.lightness() > 200, qPrintable(Hex(c.rgb())));
        }
        if (kind == 6) {
            // NaN and infinity both count as no correction.
            QVERIFY(!map.HasCorrection(0));
            QVERIFY(!map.HasCorrection(2));
        }
    }

    void mapDataFromARun() {
        kestrum::Engine run;
        // Three terrain points, so a triangle naming index 3 cannot be drawn.
        run.ListaPunktowTeren.Add({0, 0, 1});
        run.ListaPunktowTeren.Add({10, 0, 2});
        run.ListaPunktowTeren.Add({0, 10, 3});
        run.ListaTrojkatow.Add({0, 1, 2});
        run.ListaTrojkatow.Add({0, 1, 3});  // a corner that does not exist
        run.ListaPunktow.Add({11, 2, 2, 1, 1.5});
        run.ListaPunktow.Add({12, 5, 3, 1, 1.5});
        // One correction for two stations is kept as is.
        run.Report.Corrections = {0.125};  // the run stopped after the first station
        run.Promien = 75;
        // Index 1 is kept; 2 and -1 have no station and are dropped. That leaves one flag per
        // station: {false, true}.
        run.Report.StationsWithoutTriangles = {1, 2, -1};  // indices past the list are dropped
        // Cut to the two stations: the third difference is dropped.
        run.Report.HeightDifferences = {std::nullopt, -1.75, 3.0};  // the last for no station
        run.HeightTolerance = 0.5;
        run.Report.StationsOffTheTerrain = {1, 2, -1};
        // Index 0 is kept, and 2 and -1 are dropped, giving {true, false}.
        run.Report.StationsPartlyOnTerrain = {0, 2, -1};
        const MapData d = kestrum::MapDataOf(run, QStringLiteral("Pomiary"));
        QCOMPARE(d.terrain.size(), std::size_t(3));
        // The triangle naming point 3 is left out.
        QCOMPARE(d.triangles.size(), std::size_t(1));
        QCOMPARE(d.stations.size(), std::size_t(2));
        QCOMPARE(d.stations[1].nr, 12);
        QCOMPARE(d.corrections, std::vector<double>{0.125});
        QCOMPARE(d.radius, 75.0);
        QCOMPARE(d.name, QStringLiteral("Pomiary"));
        QCOMPARE(d.withoutTriangles, (std::vector<bool>{false, true}));
        QCOMPARE(d.heightDifferences, (std::vector<std::optional<double>>{std::nullopt, -1.75}));
        QCOMPARE(d.heightTolerance, 0.5);
        QCOMPARE(d.offTerrainHeight, (std::vector<bool>{false, true}));
        QCOMPARE(d.partlyOnTerrain, (std::vector<bool>{true, false}));
        run.Report.StationsWithoutTriangles.clear();
        run.Report.StationsOffTheTerrain.clear();
        // An empty list in the report gives an empty vector, not a row of false.
        QVERIFY(kestrum::MapDataOf(run).withoutTriangles.empty());
        QVERIFY(kestrum::MapDataOf(run).offTerrainHeight.empty());
        run.Report.StationsPartlyOnTerrain.clear();
        QVERIFY(kestrum::MapDataOf(run).partlyOnTerrain.empty());
        // Copies: the run may go on without changing the map.
        run.ListaPunktow.Clear();
        // d still has both stations after the run's list is cleared.
        QCOMPARE(d.stations.size(), std::size_t(2));
    }

    void mapDataFromARunMarksTheStationsOffTheTerrainHeight() {
        // A plane and stations 2.35 m above it, on it, 1.6 m below it, and one beyond it.
        auto plane = [](double x, double y) { return 100 + 0.05 * x - 0.02 * y; };
        std::ostringstream terrain, stations;
        // 17 significant digits write each double in full, so heights read back exactly.
        terrain.precision(17);
        stations.precision(17);
        for (int j = 0; j <= 10; ++j) {
            for (int i = 0; i <= 10; ++i) {
                // An 11 x 11 grid every 10 m over 0..100. x is nudged by up to 0.012 m ((i*7+j) %
                // 5 times 0.003), so the points are not on a perfect grid.
                const double x = 10.0 * i + 0.003 * ((i * 7 + j) % 5), y = 10.0 * j;
                terrain << x << ' ' << y << ' ' << plane(x, y) << '\n';
            }
        }
        // Station 1 stands 2.35 m above the plane, station 2 on it, station 3 1.6 m below it.
        // Station 4 at (500, 500) is outside the terrain.
        stations << "1 45.2 37.9 " << plane(45.2, 37.9) + 2.35 << " 1\n";
        stations << "2 61.0 52.5 " << plane(61.0, 52.5) << " 1\n";
        stations << "3 22.2 81.7 " << plane(22.2, 81.7) - 1.6 << " 1\n";
        stations << "4 500 500 100 1\n";
        kestrum::testing::SurveyFolder s;
        s.dir.Write("Wysokosci.txt", terrain.str());
        s.dir.Write("Pomiary", stations.str());
        s.in.mergeStations = false;
        s.in.radius = "30";
        kestrum::Engine run;
        run.HeightTolerance = 1.5;
        kestrum::testing::RecordingHost host;
        // The engine must finish the run over these files.
        QCOMPARE(run.Licz(s.in, host), kestrum::RunOutcome::Completed);

        const CorrectionMap map(kestrum::MapDataOf(run));
        const MapData& d = map.Data();
        QCOMPARE(d.heightTolerance, 1.5);
        // With tolerance 1.5, the 2.35 m and -1.6 m stations are flagged and the one on the plane
        // is not.
        QCOMPARE(d.offTerrainHeight, (std::vector<bool>{true, false, true, false}));
        QCOMPARE(d.heightDifferences.size(), std::size_t(4));
        // Differences are the station's height minus the terrain's, so the sign shows above or
        // below.
        QVERIFY(std::abs(*d.heightDifferences[0] - 2.35) < 1e-6);
        QVERIFY(std::abs(*d.heightDifferences[1]) < 1e-6);
        QVERIFY(std::abs(*d.heightDifferences[2] + 1.6) < 1e-6);
        QVERIFY(!d.heightDifferences[3]);
        QCOMPARE(map.OffTerrainHeightCount(), 2);
        // The station beyond the terrain has no triangles, and no height to differ from.
        QVERIFY(map.WithoutTriangles(3) && !map.OffTerrainHeight(3));
    }
};

QTEST_MAIN(TestMap)
#include "qt_map.moc"
