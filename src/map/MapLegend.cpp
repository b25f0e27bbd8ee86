// The legend: the colour bar with its ticks and the outliers' extremes, a row per symbol,
// the height tints and the scale bar, each a block; the blocks flow down beside the map or
// across under it.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <QLocale>
#include <QPolygonF>

#include "map/MapDrawing.h"
#include "map/MapStatistics.h"
#include "words/Words.h"

namespace kestrum {

using namespace mapdrawing;

namespace {

// The baseline that centres a line of that font on `y`.
double BaselineCentredOn(const QFontMetricsF& fm, double y) {
    // Moves the baseline by half of ascent minus descent: with ascent 10 and descent 3, the
    // baseline sits at y + 3.5 and the text spans y - 6.5 to y + 6.5.
    return y + (fm.ascent() - fm.descent()) / 2;
}

}  // namespace

// Builds each block in its own coordinates; Flow sets the corners later. `scale` is in pixels per
// metre and only sizes the scale bar; LayoutAt passes 1 when it only measures the legend.
std::vector<CorrectionMap::LegendBlock> CorrectionMap::LegendBlocks(double f, bool horizontal,
                                                                    double barLength, double scale,
                                                                    double dotRadius) const {
    std::vector<LegendBlock> blocks;
    const QFont headingFont = MapFont(f * 0.85, true);
    const QFont textFont = MapFont(f * 0.75);
    const QFontMetricsF fmHeading(headingFont), fmText(textFont);
    const QColor black(40, 40, 40), grey(100, 100, 100);
    // The block's size is what its drawing and texts cover; its corner is their top left.
    auto finish = [&blocks](LegendBlock b, QRectF bounds) {
        for (const TextLine& n : b.lines)
            bounds = bounds.united(n.Box());
        b.origin = -bounds.topLeft();
        b.size = bounds.size();
        blocks.push_back(std::move(b));
    };

    // The colour bar is added only when there are values to colour and stations to carry them.
    if (!Values().empty() && !data_.stations.empty()) {
        // The colour bar: upright beside the map, lying under it.
        LegendBlock b;
        b.lines.push_back({ShowsAnomaly() ? Word("map-anomaly") : Word("map-correction"),
                           {0, fmHeading.ascent()},
                           headingFont,
                           QColor(30, 30, 30)});
        bool above = false, below = false;
        // Each outlier marks the upper end if its value is above the scale's high and the lower
        // end otherwise. Only an end that has outliers gets a triangle and an extreme value.
        for (std::size_t i = 0; i < scale_.outliers.size(); ++i) {
            if (scale_.outliers[i]) (Values()[i] > scale_.high ? above : below) = true;
        }
        // Triangles past the ends when outliers lie beyond them, with their extreme value.
        const int endDecimals = std::max(3, Decimals((scale_.high - scale_.low) / 100));
        // The end labels show the data's full min and max, outliers included, while the bar itself
        // spans only low to high.
        const QString toText = QStringLiteral("do %1").arg(FormatNumber(scale_.max, endDecimals));
        const QString fromText = QStringLiteral("od %1").arg(FormatNumber(scale_.min, endDecimals));
        const QColor outlierColour = NumberColour(true, false);
        // The bar is at least 8 px thick; each end triangle reaches 0.9 of that thickness past the
        // bar.
        const double thickness = std::max(f * 1.1, 8.0), tw = thickness * 0.9;
        const double y0 = fmHeading.ascent() + fmHeading.descent() + f * 0.5;
        // Checks a new tick number against the lines already in the block: the heading, the end
        // labels and the ticks kept so far.
        auto collides = [&b](const TextLine& n) {
            const QRectF r = n.Box();
            return std::any_of(b.lines.begin(), b.lines.end(),
                               [&r](const TextLine& x) { return x.Box().intersects(r); });
        };
        QRectF colourBar;
        QPolygonF upper, lower;
        std::vector<QLineF> tickMarks;
        if (!horizontal) {
            // Upright, the bar starts under the heading and moves down by the triangle's height
            // when an upper triangle sits on top of it.
            colourBar = QRectF(0, y0 + (above ? tw : 0), thickness, barLength);
            const double tx = colourBar.right() + f * 0.55;
            if (above) {
                upper << colourBar.topLeft() << colourBar.topRight()
                      << QPointF(colourBar.center().x(), colourBar.top() - tw);
                b.lines.push_back({toText,
                                   {tx, BaselineCentredOn(fmText, colourBar.top() - tw / 2)},
                                   textFont,
                                   outlierColour});
            }
            if (below) {
                lower << colourBar.bottomLeft() << colourBar.bottomRight()
                      << QPointF(colourBar.center().x(), colourBar.bottom() + tw);
                b.lines.push_back({fromText,
                                   {tx, BaselineCentredOn(fmText, colourBar.bottom() + tw / 2)},
                                   textFont,
                                   outlierColour});
            }
            // Round ticks; the scale's ends are data values and stay unlabelled.
            const auto ticks = Ticks(scale_.low, scale_.high,
                                     std::max(2, static_cast<int>(barLength / (f * 3.5))));
            const int decimals = ticks.size() > 1 ? Decimals(ticks[1] - ticks[0]) : 3;
            for (double v : ticks) {
                // The high value sits at the top: with low 0, high 10 and a 200 px bar, 5 falls
                // 100 px above the bottom.
                const double yy =
                    colourBar.bottom() - (v - scale_.low) / (scale_.high - scale_.low) * barLength;
                const TextLine n{FormatNumber(v, decimals),
                                 {tx, BaselineCentredOn(fmText, yy)},
                                 textFont,
                                 black};
                // When a number is skipped, its tick mark is skipped with it.
                if (collides(n)) continue;  // room for the outliers' values at the ends
                b.lines.push_back(n);
                tickMarks.emplace_back(colourBar.right(), yy, colourBar.right() + f * 0.35, yy);
            }
        } else {
            // Lying down, the pieces run left to right: the lower text, the triangle pointing
            // left, the bar, the triangle pointing right, then the upper text.
            double x = 0;
            const double yc = y0 + thickness / 2;
            if (below) {
                b.lines.push_back(
                    {fromText, {0, BaselineCentredOn(fmText, yc)}, textFont, outlierColour});
                x = fmText.horizontalAdvance(fromText) + f * 0.4;
                lower << QPointF(x + tw, y0) << QPointF(x + tw, y0 + thickness) << QPointF(x, yc);
                x += tw;
            }
            colourBar = QRectF(x, y0, barLength, thickness);
            if (above) {
                upper << colourBar.topRight() << colourBar.bottomRight()
                      << QPointF(colourBar.right() + tw, yc);
                b.lines.push_back(
                    {toText,
                     {colourBar.right() + tw + f * 0.4, BaselineCentredOn(fmText, yc)},
                     textFont,
                     outlierColour});
            }
            // As many round ticks as their numbers leave room for side by side; at the last
            // try a number that would touch its neighbour is left out.
            const std::size_t kept = b.lines.size();
            // Tries fewer ticks until their numbers fit. At count 1 any number that overlaps is
            // dropped but its tick mark stays.
            for (int count = std::max(2, static_cast<int>(barLength / (f * 3))); count >= 1;
                 --count) {
                b.lines.resize(kept);
                tickMarks.clear();
                const auto ticks = Ticks(scale_.low, scale_.high, count);
                const int decimals = ticks.size() > 1 ? Decimals(ticks[1] - ticks[0]) : 3;
                bool fits = true;
                double rightmost = -kInf;
                for (double v : ticks) {
                    const double xx = colourBar.left() +
                                      (v - scale_.low) / (scale_.high - scale_.low) * barLength;
                    const QString t = FormatNumber(v, decimals);
                    const double textWidth = fmText.horizontalAdvance(t);
                    tickMarks.emplace_back(xx, colourBar.bottom(), xx,
                                           colourBar.bottom() + f * 0.3);
                    // Neighbouring numbers must keep 0.6 f of space between them.
                    if (xx - textWidth / 2 < rightmost + f * 0.6) {
                        fits = false;
                        if (count > 1) break;
                        continue;
                    }
                    rightmost = xx + textWidth / 2;
                    b.lines.push_back(
                        {t,
                         {xx - textWidth / 2, colourBar.bottom() + f * 0.35 + fmText.ascent()},
                         textFont,
                         black});
                }
                if (fits) break;
            }
        }
        b.colourBar = colourBar;
        // The drawing captures `this`, so a block must not be drawn after its map is gone. Colours
        // are taken from CorrectionColour at draw time.
        b.draw = [this, colourBar, upper, lower, tickMarks, horizontal](QPainter& p, QPointF o) {
            const QRectF r = colourBar.translated(o);
            // One line per pixel, in the very colours of the dots.
            p.setRenderHint(QPainter::Antialiasing, false);
            // Each line's colour is sampled at its pixel's centre, (i + 0.5) / count. An upright
            // bar runs from high at the top to low at the bottom.
            const int count =
                std::max(1, static_cast<int>(std::lround(horizontal ? r.width() : r.height())));
            for (int i = 0; i < count; ++i) {
                const double t = (i + 0.5) / count;
                if (horizontal) {
                    p.setPen(CorrectionColour(scale_.low + t * (scale_.high - scale_.low)));
                    p.drawLine(QPointF(r.left() + i, r.top()),
                               QPointF(r.left() + i, r.bottom() - 1));
                } else {
                    p.setPen(CorrectionColour(scale_.high - t * (scale_.high - scale_.low)));
                    p.drawLine(QPointF(r.left(), r.top() + i), QPointF(r.right() - 1, r.top() + i));
                }
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const auto& [tip, v] :
                 {std::pair{upper, scale_.high}, std::pair{lower, scale_.low}}) {
                if (tip.isEmpty()) continue;
                p.setPen(QPen(RingColour(), 2));
                p.setBrush(CorrectionColour(v));
                p.drawPolygon(tip.translated(o));
            }
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(Qt::NoBrush);
            // Shrunk by 1 px so that, without antialiasing, the 1 px outline falls inside the bar.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QColor(40, 40, 40));
            for (const QLineF& k : tickMarks)
                p.drawLine(k.translated(o));
        };
        // The bounds cover the bar, the triangles and the tick marks; finish then adds the texts.
        QRectF bounds = colourBar.united(upper.boundingRect()).united(lower.boundingRect());
        for (const QLineF& k : tickMarks)
            bounds = bounds.united(QRectF(k.p1(), k.p2()).normalized());
        finish(std::move(b), bounds);
    }

    // The symbols, one row each.
    struct Row {
        int symbol;
        QString text, note;
    };
    std::vector<Row> rows;
    if (OutlierCount() > 0) {
        rows.push_back({0, Word("map-outliers").arg(OutlierCount()), Word("map-outliers-note")});
    }
    if (WithoutTrianglesCount() > 0) {
        rows.push_back({1, Word("map-without-triangles").arg(WithoutTrianglesCount()),
                        Word("map-without-triangles-note")});
    }
    if (OffTerrainHeightCount() > 0) {
        rows.push_back({4,
                        Word("map-height")
                            .arg(PolishLocale().toString(data_.heightTolerance, 'g', 6))
                            .arg(OffTerrainHeightCount()),
                        Word("map-height-note")});
    }
    if (PartlyOnTerrainCount() > 0) {
        rows.push_back({5, Word("map-partly-on-terrain").arg(PartlyOnTerrainCount()),
                        Word("map-partly-on-terrain-note")});
    }
    bool missing = false;
    // A single station without a correction is enough for the empty-dot row.
    for (int i = 0; i < static_cast<int>(data_.stations.size()); ++i)
        missing = missing || !HasCorrection(i);
    if (missing) rows.push_back({2, Word("map-no-correction"), QString()});
    if (contourInterval_ > 0) {
        rows.push_back({3,
                        Word("map-contours").arg(PolishLocale().toString(contourInterval_, 'g', 6)),
                        QString()});
    }
    if (!rows.empty()) {
        LegendBlock b;
        const double sx = f * 1.1, tx = f * 2.4;
        std::vector<std::pair<int, double>> symbols;
        QRectF bounds;
        double y = 0;
        for (const Row& w : rows) {
            // The row's centre lies at least 0.75 f below its top, so the symbol's 2.2 f square
            // never reaches the row above.
            const double yc = y + std::max(f * 0.75, fmText.lineSpacing() / 2);
            b.lines.push_back({w.text, {tx, BaselineCentredOn(fmText, yc)}, textFont, black});
            if (!w.note.isEmpty()) {
                b.lines.push_back({w.note,
                                   {tx, BaselineCentredOn(fmText, yc) + fmText.lineSpacing()},
                                   textFont,
                                   grey});
            }
            symbols.emplace_back(w.symbol, yc);
            bounds = bounds.united(QRectF(sx - f * 1.1, yc - f * 1.1, f * 2.2, f * 2.2));
            // A row takes one or two text lines, at least 1.5 f, plus 0.5 f before the next row.
            y += std::max(f * 1.5, (w.note.isEmpty() ? 1 : 2) * fmText.lineSpacing()) + f * 0.5;
        }
        // The legend's symbols are never larger than 0.45 f, whatever the map's dot radius.
        const double r = std::min(dotRadius, f * 0.45);
        b.draw = [this, symbols, sx, r, f](QPainter& p, QPointF o) {
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const auto& [symbol, yc] : symbols) {
                const QPointF c = o + QPointF(sx, yc);
                switch (symbol) {
                    case 0:
                        Ring(p, c, r);
                        Dot(p, c, r, CorrectionColour(scale_.high));
                        break;
                    case 1:
                        CrossedSquare(p, c, r * 0.9);
                        break;
                    case 4: {
                        // The dot and its mark, the pair centred on the row's symbol.
                        const double t = std::max(r * 0.9, f * 0.2);
                        // The dot and the mark are 1.3 t apart beyond the dot's radius, set along
                        // the diagonal. The mark is up and left of the dot, and the pair's
                        // midpoint sits on c.
                        const double d = (r + t * 1.3) / std::numbers::sqrt2;
                        const QPointF shift(d / 2, d / 2);
                        Dot(p, c + shift, r, CorrectionColour((scale_.low + scale_.high) / 2));
                        HeightMark(p, c + shift - QPointF(d, d), t, true);
                        break;
                    }
                    case 5:
                        PartialRing(p, c, r);
                        Dot(p, c, r, CorrectionColour((scale_.low + scale_.high) / 2));
                        break;
                    case 2:
                        p.setPen(QPen(QColor(110, 110, 110), std::max(1.0, r * 0.25)));
                        p.setBrush(QColor(255, 255, 255));
                        p.drawEllipse(c, r, r);
                        break;
                    default:
                        // Code 3, and any code not listed above, draws a short stroke as a contour
                        // sample.
                        p.setPen(QPen(QColor(120, 90, 60, 150), std::max(0.6, f * 0.08)));
                        p.drawLine(c - QPointF(f * 0.6, 0), c + QPointF(f * 0.6, 0));
                        break;
                }
            }
        };
        finish(std::move(b), bounds);
    }

    if (!data_.triangles.empty()) {
        // Height tints as a small bar with the terrain's lowest and highest point.
        LegendBlock b;
        b.lines.push_back({Word("map-terrain-height"), {0, fmText.ascent()}, textFont, black});
        // The tint bar is 7 text heights long, with the lowest height written under its left end
        // and the highest under its right.
        const QRectF hb(0, fmText.ascent() + fmText.descent() + f * 0.3, f * 7, f * 0.7);
        // Heights are written in whole metres.
        const QString a = PolishLocale().toString(zmin_, 'f', 0),
                      z = PolishLocale().toString(zmax_, 'f', 0);
        const double ty = hb.bottom() + f * 0.15 + fmText.ascent();
        b.lines.push_back({a, {0, ty}, textFont, black});
        b.lines.push_back({z, {hb.right() - fmText.horizontalAdvance(z), ty}, textFont, black});
        b.draw = [this, hb](QPainter& p, QPointF o) {
            const QRectF r = hb.translated(o);
            p.setRenderHint(QPainter::Antialiasing, false);
            const int columns = std::max(1, static_cast<int>(r.width()));
            for (int i = 0; i < columns; ++i) {
                // Each column takes the height at its centre, so the first and last columns fall
                // just inside zmin_ and zmax_.
                p.setPen(HeightColour(zmin_ + (zmax_ - zmin_) * (i + 0.5) / columns));
                p.drawLine(QPointF(r.left() + i, r.top()), QPointF(r.left() + i, r.bottom() - 1));
            }
            p.setPen(QColor(90, 90, 90));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        };
        finish(std::move(b), hb);
    }

    // A round length of at most eight text heights, in four alternating blocks. Its width
    // is kept whatever the length, so that the legend measured before the map's scale is
    // known keeps its size.
    const double len = RoundLength(f * 8 / scale);
    // No scale bar when the length is not positive or the scale is not finite.
    if (len > 0 && std::isfinite(scale)) {
        LegendBlock b;
        // At scale 1, while LayoutAt only measures the legend, px equals len in metres; the
        // reserved width below stops that from changing the block's size.
        const double px = len * scale;
        b.lines.push_back({Word("map-scale"), {0, fmText.ascent()}, textFont, black});
        const QRectF colourBar(0, fmText.ascent() + fmText.descent() + f * 0.3, px, f * 0.4);
        const double ty = colourBar.bottom() + f * 0.15 + fmText.ascent();
        const QString half = PolishLocale().toString(len / 2, 'g', 6);
        const QString full = PolishLocale().toString(len, 'g', 6);
        b.lines.push_back({QStringLiteral("0"), {0, ty}, textFont, black});
        b.lines.push_back(
            {half, {px / 2 - fmText.horizontalAdvance(half) / 2, ty}, textFont, black});
        // The full length's number is centred on the bar's right end, and " m" is added after it
        // without moving it.
        b.lines.push_back({full + QStringLiteral(" m"),
                           {px - fmText.horizontalAdvance(full) / 2, ty},
                           textFont,
                           black});
        b.draw = [colourBar](QPainter& p, QPointF o) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(QColor(40, 40, 40), 1));
            // Four equal quarters, starting dark, then white, dark, white.
            for (int k = 0; k < 4; ++k) {
                p.setBrush(k % 2 == 0 ? QColor(40, 40, 40) : QColor(255, 255, 255));
                p.drawRect(QRectF(o.x() + colourBar.left() + colourBar.width() * k / 4,
                                  o.y() + colourBar.top(), colourBar.width() / 4,
                                  colourBar.height()));
            }
        };
        // The bounds reserve 8 text heights plus the width of a wide sample label, whatever px is.
        // finish can still widen them by the real text boxes.
        finish(std::move(b), QRectF(0, colourBar.top(),
                                    f * 8 + fmText.horizontalAdvance(QStringLiteral("00 000 m")),
                                    colourBar.height()));
    }
    return blocks;
}

// Places the blocks in lanes: columns when upright, rows when lying down. Each lane is filled up
// to `room`, and a new lane starts beside or below the last. Blocks too long for any lane are
// erased from the caller's vector.
QSizeF CorrectionMap::Flow(std::vector<LegendBlock>& blocks, bool horizontal, double room,
                           double f) {
    auto lengthOf = [horizontal](const QSizeF& s) { return horizontal ? s.width() : s.height(); };
    auto breadthOf = [horizontal](const QSizeF& s) { return horizontal ? s.height() : s.width(); };
    const double gap = horizontal ? f * 2 : f * 1.3;        // between blocks of a column or row
    const double between = horizontal ? f * 1.2 : f * 1.5;  // between columns or rows
    // A block longer than the room could never fit even alone in a lane, so it is removed here.
    std::erase_if(blocks, [&](const LegendBlock& b) { return lengthOf(b.size) > room; });
    if (blocks.empty()) return {};
    double a = 0, lane = 0, laneBreadth = 0, extent = 0;
    for (LegendBlock& b : blocks) {
        // A new lane starts when the block would pass the room, unless it is the first block of
        // its lane. With room 300, f = 10 (gap 13) and three 120-tall blocks, they go at 0 and
        // 133; the third would end at 386, so it opens a new column.
        if (a > 0 && a + lengthOf(b.size) > room) {
            lane += laneBreadth + between;
            a = 0;
            laneBreadth = 0;
        }
        b.corner = horizontal ? QPointF(a, lane) : QPointF(lane, a);
        extent = std::max(extent, a + lengthOf(b.size));
        laneBreadth = std::max(laneBreadth, breadthOf(b.size));
        a += lengthOf(b.size) + gap;
    }
    // Corners are relative to the legend's top left; the size covers the longest lane and every
    // lane's breadth.
    return horizontal ? QSizeF(extent, lane + laneBreadth) : QSizeF(lane + laneBreadth, extent);
}

// Rebuilds the blocks at the layout's real scale and dot radius, then flows them within the
// layout's legend room.
std::vector<CorrectionMap::LegendBlock> CorrectionMap::Legend(const Layout& layout,
                                                              double barLength) const {
    std::vector<LegendBlock> blocks = LegendBlocks(layout.textHeight, layout.legendBelow, barLength,
                                                   layout.scale, layout.dotRadius);
    Flow(blocks, layout.legendBelow, layout.legendRoom, layout.textHeight);
    const QRectF picture(QPointF(0, 0), layout.picture);
    // Corners move from legend coordinates into picture coordinates.
    for (LegendBlock& b : blocks)
        b.corner += layout.legend.topLeft();
    // Whatever the layout, nothing is drawn past the picture's edge.
    std::erase_if(
        blocks, [&](const LegendBlock& b) { return !picture.contains(QRectF(b.corner, b.size)); });
    return blocks;
}

}  // namespace kestrum
