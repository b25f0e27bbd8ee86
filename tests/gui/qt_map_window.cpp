// The map window: the map at the window's size, and the station under the cursor with its
// reading radius.
#include <cmath>
#include <optional>

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "gui/MapWindow.h"

using kestrum::MapData;
using kestrum::MapView;
using kestrum::MapWindow;

namespace {

// A 300 m x 200 m slope and four stations well apart, reading radius 40 m.
MapData Survey() {
    MapData d;
    // The terrain is a 4 by 3 grid of points 100 m apart, rising 10 m per column, stored row by
    // row so point j*4+i is column i of row j; point 5, for example, is (100, 100, 60).
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i)
            d.terrain.push_back({100.0 * i, 100.0 * j, 50.0 + 10 * i});
    }
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Each of the 2 by 3 grid cells is split into two triangles from its corner a: a+1 is
            // the next point in the row, a+4 the point one row up and a+5 the diagonal. For cell
            // j=1, i=2, a=6 gives (6,7,11) and (6,11,10). The largest index used is 11, the last
            // of the 12 points.
            const int a = j * 4 + i;
            d.triangles.push_back({a, a + 1, a + 5});
            d.triangles.push_back({a, a + 5, a + 4});
        }
    }
    // The status line names station index 2 as 103, so each entry's first value is the name shown.
    // The closest stations, 103 and 104, are 90 m apart, more than two 40 m radii, so no two
    // reading circles overlap.
    d.stations = {
        {101, 50, 50, 60, 1}, {102, 250, 50, 75, 1}, {103, 150, 150, 65, 1}, {104, 60, 160, 56, 1}};
    // Corrections go by station index; station 103 (index 2) has 0.3, which the status line shows
    // as 0,300000.
    d.corrections = {0.1, 0.4, 0.3, 0.2};
    d.radius = 40;
    return d;
}

// The pixel comes from the view's current layout, which changes with the widget's size, so call
// this only after the window is shown and resized.
QPointF Centre(const MapView& w, int i) {
    const auto& s = w.Map()->Data().stations[static_cast<std::size_t>(i)];
    return w.LayoutNow().Pixel(s.x, s.y);
}

// Processing events after the move lets the view handle it before the caller checks Pointed() or
// the status line.
void Hover(QWidget* w, QPointF p) {
    QTest::mouseMove(w, p.toPoint());
    QCoreApplication::processEvents();
}

}  // namespace

class TestMapWindow : public QObject {
    Q_OBJECT

  private slots:
    // Keeps the application running when the Escape rows close the only window.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void aResizableWindowOfItsOwn() {
        MapWindow f;
        QVERIFY(f.isWindow());
        QCOMPARE(f.windowTitle(), QStringLiteral("Mapa poprawek"));
        // Unequal minimum and maximum sizes mean the window can be resized.
        QVERIFY(f.minimumSize() != f.maximumSize());
        QVERIFY(!f.StatusLine->text().isEmpty());
        // Without data the view paints paper and points at nothing.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.View->Map(), nullptr);
        // Or-ing in 0xff000000 makes the pixel fully opaque, so only its colour is compared with
        // the paper colour.
        QCOMPARE(f.View->grab().toImage().pixel(5, 5) | 0xff000000u,
                 kestrum::CorrectionMap::Paper().rgb());
    }

    void hoveringAStationShowsItsReadingRadius() {
        MapWindow f;
        f.Display(Survey());
        f.resize(900, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        MapView* w = f.View;
        const QString hint = f.StatusLine->text();
        const QImage before = w->grab().toImage();

        const QPointF c = Centre(*w, 2);
        // A cursor 1 px off the centre still picks the station, so picking does not require the
        // exact pixel.
        Hover(w, c + QPointF(1, 1));
        QCOMPARE(w->Pointed(), 2);
        const QRectF circle = w->Circle();
        // The circle's radius in pixels is the 40 m reading radius times the layout scale.
        // Requiring more than 30 px keeps the sample points below at least several pixels inside
        // or outside the circle.
        const double r = 40 * w->LayoutNow().scale;
        QVERIFY(r > 30);
        QVERIFY(std::abs(circle.width() - 2 * r) < 1e-6 &&
                std::abs(circle.height() - 2 * r) < 1e-6);
        QVERIFY(std::abs(circle.center().x() - c.x()) < 1e-6);
        QVERIFY(std::abs(circle.center().y() - c.y()) < 1e-6);
        QVERIFY2(f.StatusLine->text().startsWith(QStringLiteral("Stacja 103: 0,300000 mGal")),
                 qPrintable(f.StatusLine->text()));

        // Inside the circle the map is tinted blue; well outside it nothing changed.
        const QImage after = w->grab().toImage();
        QCOMPARE(after.size(), before.size());
        // Each offset lies about 0.6 r from the centre (0.45·√2 ≈ 0.64), so the points are inside
        // the circle but off the station's own mark. A tint shows up as blue gaining on red
        // compared with the image taken before hovering.
        for (const QPointF d : {QPointF(-0.6, 0), QPointF(0, 0.6), QPointF(-0.45, -0.45)}) {
            const QPoint p = (c + d * r).toPoint();
            const QColor a(before.pixel(p)), b(after.pixel(p));
            QVERIFY2(b.blue() - b.red() > a.blue() - a.red(),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        }
        // At 1.4 r the points are outside the hovered circle, so they must match the image from
        // before hovering exactly.
        for (const QPointF d : {QPointF(-1.4, 0), QPointF(0, 1.4)}) {
            const QPoint p = (c + d * r).toPoint();
            QCOMPARE(after.pixel(p), before.pixel(p));
        }

        // Another station, then empty ground: the circle follows, then goes.
        Hover(w, Centre(*w, 1));
        QCOMPARE(w->Pointed(), 1);
        QVERIFY(f.StatusLine->text().startsWith(QStringLiteral("Stacja 102: 0,400000 mGal")));
        // This point is 60 px right of and 20 px above station 0, on empty ground. Leaving a
        // station must clear the pick, empty the circle, restore the hint and restore the original
        // image exactly.
        Hover(w, Centre(*w, 0) + QPointF(60, -20));
        QCOMPARE(w->Pointed(), -1);
        QVERIFY(w->Circle().isEmpty());
        QCOMPARE(f.StatusLine->text(), hint);
        QCOMPARE(w->grab().toImage(), before);
    }

    void leavingTheMapForgetsTheStation() {
        MapWindow f;
        f.Display(Survey());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Hover(f.View, Centre(*f.View, 3));
        QCOMPARE(f.View->Pointed(), 3);
        // mouseMove cannot take the cursor out of the widget, so a Leave event is sent directly to
        // the view.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(f.View, &leave);
        QCOMPARE(f.View->Pointed(), -1);
    }

    void theMapIsDrawnAtTheWindowsSize() {
        MapWindow f;
        f.Display(Survey());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // One size is larger and one smaller than the default, so the layout must follow both
        // growth and shrinking.
        for (const QSize size : {QSize(1200, 900), QSize(640, 480)}) {
            f.resize(size);
            QCoreApplication::processEvents();
            MapView* w = f.View;
            const QImage im = w->grab().toImage();
            QCOMPARE(im.size(), w->size());
            const auto layout = w->LayoutNow();
            // The layout's frame has to fit inside the view, or stations could be drawn
            // off-screen.
            QVERIFY(QRectF(w->rect()).contains(layout.frame));
            // Every station is where the layout of this size puts it, in its colour.
            for (int i = 0; i < 4; ++i) {
                const QPointF c = Centre(*w, i);
                // Flooring the fractional centre picks the pixel that contains it. Its opaque
                // colour must be the colour the map gives that station's correction.
                const QRgb found = im.pixel(int(std::floor(c.x())), int(std::floor(c.y())));
                QCOMPARE(
                    found | 0xff000000u,
                    w->Map()->CorrectionColour(w->Map()->Data().corrections[std::size_t(i)]).rgb());
            }
        }
    }

    void escapeClosesTheMap_data() {
        QTest::addColumn<bool>("onView");  // the key goes to the map view, not the window
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        // Escape closes the map whether it reaches the window or the view. Another key, or Escape
        // with Shift, leaves the map open.
        QTest::newRow("Escape on the window") << false << int(Qt::Key_Escape) << 0 << true;
        QTest::newRow("Escape on the view") << true << int(Qt::Key_Escape) << 0 << true;
        QTest::newRow("another key") << true << int(Qt::Key_Q) << 0 << false;
        QTest::newRow("Shift+Escape")
            << false << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false;
    }
    void escapeClosesTheMap() {
        QFETCH(bool, onView);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        MapWindow f;
        f.Display(Survey());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The cast gives both branches of the conditional the common type QWidget*.
        QWidget* target = onView ? static_cast<QWidget*>(f.View) : &f;
        QTest::keyClick(target, static_cast<Qt::Key>(key),
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(f.isVisible(), !closes);
    }

    // The switch colours by the anomaly and says so in the title and the station's line;
    // names stand for numbers. Switched back, the map is the corrections' again.
    void theAnomalySwitch() {
        MapWindow f;
        MapData d = Survey();
        // There are three names for four stations. Description(1) shows K-2, so names are matched
        // to stations by index.
        d.names = {"K-1", "K-2", "K-3"};
        d.anomalies = {-20.5, -12.25, -31.0};
        f.Display(d);
        f.resize(900, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(!f.View->Map()->ShowsAnomaly());
        f.ShowAnomaly(true);
        QVERIFY(f.View->Map()->ShowsAnomaly());
        // The anomaly mode changes the title as well as the colouring. Switching it off restores
        // the corrections' title and drops the anomaly from the description.
        QCOMPARE(f.windowTitle(), QStringLiteral("Mapa zupełnej anomalii Bouguera"));
        QCOMPARE(f.View->Description(1),
                 QStringLiteral("Stacja K-2: anomalia Bouguera -12,250000 mGal"));
        f.ShowAnomaly(false);
        QVERIFY(!f.View->Map()->ShowsAnomaly());
        QCOMPARE(f.windowTitle(), QStringLiteral("Mapa poprawek"));
        QVERIFY(f.View->Description(1).startsWith(QStringLiteral("Stacja K-2: ")));
        QVERIFY(!f.View->Description(1).contains(QStringLiteral("anomalia")));
    }

    void aStationWithoutTrianglesSaysSo() {
        MapWindow f;
        MapData d = Survey();
        d.corrections[2] = 0;
        // Only station 103 is flagged and its correction is 0. The 40 in the expected text is
        // d.radius; station 102 is unflagged and shows no such note.
        d.withoutTriangles = {false, false, true};
        f.Display(d);
        f.resize(900, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        MapView* w = f.View;
        Hover(w, Centre(*w, 2));
        QCOMPARE(w->Pointed(), 2);
        QVERIFY2(f.StatusLine->text().startsWith(
                     QStringLiteral("Stacja 103: 0,000000 mGal (brak trójkątów w promieniu 40 m")),
                 qPrintable(f.StatusLine->text()));
        Hover(w, Centre(*w, 1));
        QVERIFY(!f.StatusLine->text().contains(QStringLiteral("trójkąt")));
    }

    void aStationOffTheTerrainHeightSaysBy_data() {
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QVariant>("dz");  // none when invalid
        QTest::addColumn<bool>("corrected");
        QTest::addColumn<QString>("expected");  // what follows "Stacja 103: "
        QTest::newRow("above") << true << QVariant(2.35) << true
                               << QStringLiteral(
                                      "0,300000 mGal (wysokość o +2,35 m inna niż terenu)");
        QTest::newRow("below") << true << QVariant(-1.6) << true
                               << QStringLiteral(
                                      "0,300000 mGal (wysokość o -1,60 m inna niż terenu)");
        QTest::newRow("no difference given")
            << true << QVariant() << true
            << QStringLiteral("0,300000 mGal (wysokość różna od terenu o więcej niż 1,5 m)");
        QTest::newRow("without a correction")
            << true << QVariant(-12.5) << false
            << QStringLiteral("bez poprawki (wysokość o -12,50 m inna niż terenu)");
        QTest::newRow("within the tolerance")
            << false << QVariant(1.25) << true << QStringLiteral("0,300000 mGal");
    }
    void aStationOffTheTerrainHeightSaysBy() {
        QFETCH(bool, flagged);
        QFETCH(QVariant, dz);
        QFETCH(bool, corrected);
        QFETCH(QString, expected);
        MapWindow f;
        MapData d = Survey();
        // The tolerance of 1.5 is the value printed as 1,5 m in the row that gives no height
        // difference.
        d.heightTolerance = 1.5;
        // Station 103 has no difference unless the row supplies one. Station 0's 0.25 is
        // unflagged, so it must stay silent.
        d.heightDifferences = {0.25, -3.0, std::nullopt};
        if (dz.isValid()) d.heightDifferences[2] = dz.toDouble();
        d.offTerrainHeight = {false, true, flagged};
        // Cutting the corrections to two leaves station 103 without one, so it is described as
        // having no correction.
        if (!corrected) d.corrections.resize(2);
        f.Display(d);
        f.resize(900, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        MapView* w = f.View;
        Hover(w, Centre(*w, 2));
        QCOMPARE(w->Pointed(), 2);
        QCOMPARE(w->Description(2), QStringLiteral("Stacja 103: ") + expected);
        // On the status line the description is followed by a separator and then the cursor's
        // coordinates.
        QVERIFY2(f.StatusLine->text().startsWith(QStringLiteral("Stacja 103: ") + expected +
                                                 QStringLiteral("  ·  x ")),
                 qPrintable(f.StatusLine->text()));
        // A station with a difference within the tolerance says nothing of it.
        Hover(w, Centre(*w, 0));
        QCOMPARE(w->Pointed(), 0);
        QVERIFY2(!f.StatusLine->text().contains(QStringLiteral("wysokość")),
                 qPrintable(f.StatusLine->text()));
    }

    void newDataForgetsTheStationUnderTheCursor() {
        MapWindow f;
        f.Display(Survey());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Hover(f.View, Centre(*f.View, 0));
        QCOMPARE(f.View->Pointed(), 0);
        MapData d = Survey();
        // Station 0 still exists in the new data, yet the pick must still drop to -1, because new
        // data resets it.
        d.stations.resize(1);
        d.corrections.resize(1);
        f.Display(d);
        QCOMPARE(f.View->Pointed(), -1);
        QCOMPARE(f.View->Map()->Data().stations.size(), std::size_t(1));
    }
};

QTEST_MAIN(TestMapWindow)
#include "qt_map_window.moc"
