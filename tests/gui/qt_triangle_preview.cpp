// The triangle preview: the window and the drawing, checked pixel by pixel.
#include <cstdlib>
#include <vector>

#include <QTest>

#include "gui/FormRysowanieTrojkatow.h"

using kestrum::EListError;
using kestrum::TFormRysowanieTrojkatow;
using kestrum::TListaMoja;
using kestrum::Tmatrix3int;
using kestrum::TTripleDouble;

namespace {

// Opaque colours expected in the drawing: the untouched background, the triangles' fill and their
// outline. Pixel forces alpha to 0xff, so these compare exactly whatever alpha the image stores.
const QRgb kBackground = qRgb(192, 192, 192);
const QRgb kFill = qRgb(0, 128, 128);
const QRgb kOutline = qRgb(0, 0, 0);

// Owns a point list and a triangle list filled in the order given. Each triangle's three ints
// index into LP by position, so the order of `points` decides which vertex a triangle names.
struct TerrainArrays {
    TListaMoja<TTripleDouble> LP;
    TListaMoja<Tmatrix3int> LT;
    // Each Add appends to the end, so point k of the initializer list becomes index k in LP.
    TerrainArrays(std::initializer_list<TTripleDouble> points,
                  std::initializer_list<Tmatrix3int> triangles) {
        for (const auto& p : points)
            LP.Add(p);
        for (const auto& t : triangles)
            LT.Add(t);
    }
};

// Reads the pixel of the form's Picture and ORs in full alpha. The result can then equal a qRgb
// value even when the image keeps another alpha.
QRgb Pixel(const TFormRysowanieTrojkatow& f, int x, int y) {
    return f.Image1->Picture.pixel(x, y) | 0xff000000u;
}

// Every pixel of the 5-pixel frame around the drawing keeps the background.
bool MarginIsEmpty(const TFormRysowanieTrojkatow& f) {
    // The frame is 5 pixels on the left and top and 4 on the right and bottom. For the 1086 x 625
    // image, columns 5..1081 and rows 5..620 are left for the drawing.
    const QImage& im = f.Image1->Picture;
    for (int y = 0; y < im.height(); ++y) {
        for (int x = 0; x < im.width(); ++x) {
            // Right and bottom use `- 4`: x >= 1082 is margin when the width is 1086, so column
            // 1081, the drawing's right edge, is not.
            const bool inMargin = x < 5 || y < 5 || x >= im.width() - 4 || y >= im.height() - 4;
            if (inMargin && Pixel(f, x, y) != kBackground) {
                // Reports only the first offending pixel, scanning row by row, then stops.
                qWarning("margin pixel %d,%d is %08x", x, y, Pixel(f, x, y));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

class TestTrianglePreview : public QObject {
    Q_OBJECT

  private slots:
    // The form's fixed layout at construction. The image fills the whole client area from (0,0),
    // and the form can be resized.
    void windowLayout() {
        TFormRysowanieTrojkatow f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Rysowanie trójkątów"));
        QCOMPARE(f.size(), QSize(1086, 625));
        QCOMPARE(f.Image1->geometry(), QRect(0, 0, 1086, 625));
        QCOMPARE(f.Image1->Picture.size(), QSize(1086, 625));
        // The OK button ends at 1003 + 75 = 1078 and 592 + 25 = 617, leaving 8 pixels to the right
        // and bottom edges of 1086 x 625.
        QCOMPARE(f.BitBtn1->geometry(), QRect(1003, 592, 75, 25));
        QCOMPARE(f.BitBtn1->text(), QStringLiteral("OK"));
        // findChild looks the widgets up by object name, so Image1 and BitBtn1 must carry those
        // names.
        QCOMPARE(f.findChild<QWidget*>("Image1"), f.Image1);
        QCOMPARE(f.findChild<QWidget*>("BitBtn1"), f.BitBtn1);
        // Differing minimum and maximum sizes mean the size is not fixed.
        QVERIFY2(f.minimumSize() != f.maximumSize(), "the preview can be resized");
        QCOMPARE(f.font().pixelSize(), 11);
    }

    void okButtonClosesWithTheAcceptedResult() {
        TFormRysowanieTrojkatow f;
        f.show();
        // Waits until the window is on screen, so the mouse click reaches a mapped button.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        // Clicking OK must both hide the dialog and leave QDialog::Accepted as its result.
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }

    // The image follows the client area; the drawing is kept, not redrawn.
    void resizingKeepsTheDrawing() {
        TerrainArrays t({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
        TFormRysowanieTrojkatow f;
        // Rysuj draws into Picture while the form is still hidden; no show is needed for the
        // drawing.
        f.Rysuj(t.LP, t.LT);
        const QImage before = f.Image1->Picture;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.resize(700, 400);
        // Resizing goes through the windowing system, so QTRY_COMPARE polls until the new size
        // arrives.
        QTRY_COMPARE(f.size(), QSize(700, 400));
        QCOMPARE(f.Image1->geometry(), QRect(0, 0, 700, 400));
        // Picture still equals the 1086 x 625 image drawn before the resize, even though the
        // widget is now 700 x 400.
        QCOMPARE(f.Image1->Picture, before);
    }

    // (0,0), (10,0), (0,10) fill the image: corners at (5,5), (1081,5), (5,620).
    void exampleTriangleLandsOnTheMargins() {
        // A 10 m extent maps onto 1076 columns and 615 rows, so x and y get separate scales: 107.6
        // and 61.5 pixels per metre.
        TerrainArrays t({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
        TFormRysowanieTrojkatow f;
        f.Rysuj(t.LP, t.LT);
        QCOMPARE(Pixel(f, 5, 5), kOutline);
        QCOMPARE(Pixel(f, 1081, 5), kOutline);
        QCOMPARE(Pixel(f, 5, 620), kOutline);
        QCOMPARE(Pixel(f, 100, 5), kOutline);  // top edge
        QCOMPARE(Pixel(f, 5, 300), kOutline);  // left edge
        QCOMPARE(Pixel(f, 50, 50), kFill);
        // On the hypotenuse from (1081,5) to (5,620), x = 1000 lies at about row 51, so row 600 is
        // outside the triangle.
        QCOMPARE(Pixel(f, 1000, 600), kBackground);  // beyond the hypotenuse
        QVERIFY(MarginIsEmpty(f));
    }

    // Each row lists the terrain points, the triangles over them, and pixels that must be outline
    // and pixels that must be background.
    void extentAndScalesTable_data() {
        // std::vector columns keep the rows' brace lists short; QTest stores them as metatypes.
        QTest::addColumn<std::vector<TTripleDouble>>("points");
        QTest::addColumn<std::vector<Tmatrix3int>>("triangles");
        QTest::addColumn<std::vector<QPoint>>("outline");
        QTest::addColumn<std::vector<QPoint>>("background");
        // An unused vertex still counts: it makes dx = dy = 2, so 307.5 rows -> 308.
        QTest::newRow("unused vertex")
            << std::vector<TTripleDouble>{{0, 0, 0}, {1076, 0, 0}, {0, 615, 0}, {2152, 1230, 0}}
            << std::vector<Tmatrix3int>{{0, 1, 2}}
            << std::vector<QPoint>{{5, 5}, {543, 5}, {5, 313}}
            << std::vector<QPoint>{{1081, 5}, {5, 620}, {544, 5}, {5, 314}};
        // Twice as wide as high: both directions filled, no aspect kept.
        QTest::newRow("wide terrain")
            << std::vector<TTripleDouble>{{0, 0, 0}, {20, 0, 0}, {0, 10, 0}, {20, 10, 0}}
            << std::vector<Tmatrix3int>{{0, 1, 3}, {0, 3, 2}}
            << std::vector<QPoint>{{5, 5}, {1081, 5}, {5, 620}, {1081, 620}, {543, 312}}
            << std::vector<QPoint>{};
        // dx = dy = 2: (5, 201) is 2.5 columns and 100.5 rows in; halves go to the even pixel,
        // (7, 105), not (8, 106).
        QTest::newRow("halves to even")
            << std::vector<TTripleDouble>{{0, 0, 0}, {2152, 1230, 0}, {5, 201, 0}, {2152, 0, 0}}
            << std::vector<Tmatrix3int>{{0, 3, 2}}
            << std::vector<QPoint>{{5, 5}, {1081, 5}, {7, 105}}
            << std::vector<QPoint>{{8, 106}, {7, 106}, {1081, 620}};
        // y grows downwards: the vertex with the greatest y is at the bottom.
        QTest::newRow("y not flipped")
            << std::vector<TTripleDouble>{{0, 100, 0}, {10, 100, 0}, {5, 200, 0}}
            << std::vector<Tmatrix3int>{{0, 1, 2}}
            << std::vector<QPoint>{{5, 5}, {1081, 5}, {543, 620}}
            << std::vector<QPoint>{{5, 620}, {1081, 620}};
    }

    // Rebuilds the TListaMoja lists from the row's vectors in the same order, so the triangle
    // indices keep their meaning.
    void extentAndScalesTable() {
        QFETCH(std::vector<TTripleDouble>, points);
        QFETCH(std::vector<Tmatrix3int>, triangles);
        QFETCH(std::vector<QPoint>, outline);
        QFETCH(std::vector<QPoint>, background);
        TListaMoja<TTripleDouble> LP;
        TListaMoja<Tmatrix3int> LT;
        for (const auto& p : points)
            LP.Add(p);
        for (const auto& t : triangles)
            LT.Add(t);
        TFormRysowanieTrojkatow f;
        f.Rysuj(LP, LT);
        for (const QPoint& p : outline) {
            // The failure message names the pixel, since one row checks several.
            QVERIFY2(Pixel(f, p.x(), p.y()) == kOutline,
                     qPrintable(QStringLiteral("outline at %1,%2").arg(p.x()).arg(p.y())));
        }
        for (const QPoint& p : background) {
            QVERIFY2(Pixel(f, p.x(), p.y()) == kBackground,
                     qPrintable(QStringLiteral("background at %1,%2").arg(p.x()).arg(p.y())));
        }
        // Whatever the extent, nothing is drawn in the 5-pixel frame.
        QVERIFY(MarginIsEmpty(f));
    }

    // A later triangle paints over an earlier one: the small triangle's outline stays
    // visible inside the big one only because it comes second.
    void trianglesAreDrawnInListOrder() {
        // One metre per pixel: the small triangle's top edge is row 105, columns 105..305.
        const std::initializer_list<TTripleDouble> points = {
            {0, 0, 0}, {1076, 0, 0}, {0, 615, 0}, {100, 100, 0}, {300, 100, 0}, {100, 300, 0}};
        // The big triangle spans 1076 x 615 m, one metre per pixel. Its outline runs along row 5
        // and column 5; the small one sits inside it from (105,105).
        TerrainArrays t(points, {{0, 1, 2}, {3, 4, 5}});
        TFormRysowanieTrojkatow f;
        f.Rysuj(t.LP, t.LT);
        // Row 105 at column 200 is on the small triangle's top edge, drawn second, so its outline
        // stays.
        QCOMPARE(Pixel(f, 200, 105), kOutline);
        // Row 106 is inside the small triangle and row 104 only inside the big one; both are
        // filled.
        QCOMPARE(Pixel(f, 200, 106), kFill);
        QCOMPARE(Pixel(f, 200, 104), kFill);

        // Same points, triangles swapped: the big triangle is now drawn last.
        TerrainArrays reversed(points, {{3, 4, 5}, {0, 1, 2}});
        TFormRysowanieTrojkatow g;
        g.Rysuj(reversed.LP, reversed.LT);
        // The big triangle's fill covers the small one's outline.
        QCOMPARE(Pixel(g, 200, 105), kFill);
    }

    void emptyTriangleListDrawsOnlyTheBackground() {
        // The points alone draw nothing; only triangles are drawn.
        TerrainArrays t({{0, 0, 0}, {10, 0, 0}}, {});
        TFormRysowanieTrojkatow f;
        f.Rysuj(t.LP, t.LT);
        const QImage& im = f.Image1->Picture;
        for (int y = 0; y < im.height(); ++y) {
            for (int x = 0; x < im.width(); ++x)
                QCOMPARE(Pixel(f, x, y), kBackground);
        }
    }

    // No extent in x or y: no division by zero, the vertices go to the middle line.
    void degenerateExtents_data() {
        // `a` and `b` are two pixels that must be outline: the ends of the segment the triangle
        // collapses to.
        QTest::addColumn<std::vector<TTripleDouble>>("points");
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::newRow("same x") << std::vector<TTripleDouble>{{5, 0, 0}, {5, 10, 0}, {5, 20, 0}}
                                << QPoint(543, 5) << QPoint(543, 620);
        QTest::newRow("same y") << std::vector<TTripleDouble>{{0, 7, 0}, {10, 7, 0}, {20, 7, 0}}
                                << QPoint(5, 312) << QPoint(1081, 312);
        // A vertex given twice still leaves an x extent of zero and a y extent of one metre.
        QTest::newRow("same x, repeated vertex")
            << std::vector<TTripleDouble>{{3, 3, 0}, {3, 4, 0}, {3, 3, 0}} << QPoint(543, 5)
            << QPoint(543, 620);
    }

    void degenerateExtents() {
        QFETCH(std::vector<TTripleDouble>, points);
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        TListaMoja<TTripleDouble> LP;
        TListaMoja<Tmatrix3int> LT;
        for (const auto& p : points)
            LP.Add(p);
        // The one triangle always uses the row's three points in order.
        LT.Add(Tmatrix3int{0, 1, 2});
        TFormRysowanieTrojkatow f;
        f.Rysuj(LP, LT);
        QCOMPARE(Pixel(f, a.x(), a.y()), kOutline);
        QCOMPARE(Pixel(f, b.x(), b.y()), kOutline);
        // With the triangle collapsed to a line, an ordinary interior pixel stays background.
        QCOMPARE(Pixel(f, 200, 200), kBackground);
        QVERIFY(MarginIsEmpty(f));
    }

    // All vertices at one point: nothing to scale; the drawing stays a dot in the middle.
    void singlePointTerrain() {
        // Every extent is zero, and all three indices name the same spot.
        TerrainArrays t({{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}, {{0, 1, 2}});
        TFormRysowanieTrojkatow f;
        f.Rysuj(t.LP, t.LT);
        const QImage& im = f.Image1->Picture;
        for (int y = 0; y < im.height(); ++y) {
            for (int x = 0; x < im.width(); ++x) {
                // Only the 3 x 3 block around (543, 312) may differ from the background.
                if (std::abs(x - 543) > 1 || std::abs(y - 312) > 1)
                    QCOMPARE(Pixel(f, x, y), kBackground);
            }
        }
    }

    void badIndexRaisesTheListError() {
        // The second triangle names point 3, but only indices 0..2 exist.
        TerrainArrays t({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}, {0, 1, 3}});
        TFormRysowanieTrojkatow f;
        // Rysuj must raise EListError rather than read past the list; the same form is then
        // reused.
        QVERIFY_THROWS_EXCEPTION(EListError, f.Rysuj(t.LP, t.LT));
        TerrainArrays negative({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{-1, 1, 2}});
        // A negative index raises the same error.
        QVERIFY_THROWS_EXCEPTION(EListError, f.Rysuj(negative.LP, negative.LT));
    }
};

// QTEST_MAIN builds main() to run every private slot. The .moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestTrianglePreview)
#include "qt_triangle_preview.moc"
