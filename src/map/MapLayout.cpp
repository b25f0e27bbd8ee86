// Where the parts of the figure go: the frame at the survey's shape, the title over it, the
// legend beside or under it, and the coordinates along the frame.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QStringList>

#include "map/MapDrawing.h"
#include "words/Words.h"

namespace kestrum {

using namespace mapdrawing;

namespace {

QString StationsText(int n) {
    return WordN("map-stations", n);
}

}  // namespace

// World to pixel: (sx, sy) lands on the frame's centre. y is negated because pixel y grows
// downward while northing grows upward.
QPointF CorrectionMap::Layout::Pixel(double x, double y) const {
    const QPointF c = frame.center();
    return {c.x() + (x - sx) * scale, c.y() - (y - sy) * scale};
}

// The inverse of Pixel, so World(Pixel(x, y)) gives back (x, y) for any scale other than 0.
QPointF CorrectionMap::Layout::World(QPointF pixel) const {
    const QPointF c = frame.center();
    return {sx + (pixel.x() - c.x()) / scale, sy - (pixel.y() - c.y()) / scale};
}

// Measures the title and the legend both beside and under the frame, picks whichever placement
// gives the larger scale, then centres the whole figure in the picture. A picture too small or a
// scale that cannot be found returns the default Layout, whose frame is empty.
CorrectionMap::Layout CorrectionMap::LayoutAt(QSizeF size) const {
    Layout layout;
    layout.picture = size;
    const double w = size.width(), h = size.height();
    // The base text height is a sixtieth of the shorter side, kept between 8 and 30 px; at 1200 x
    // 800 that gives 800 / 60 ≈ 13.3 px.
    const double f = std::clamp(std::min(w, h) / 60, 8.0, 30.0);
    layout.textHeight = f;
    const double m = f;
    const double leftBand = f * 1.6;    // y labels
    const double bottomBand = f * 1.8;  // x labels
    const double rightBand = f;         // the last x label, past the frame
    const double gap = f * 1.4;         // frame to legend

    // The data's extent with a margin; a point or a line gets room of its own.
    double ex = xmax_ - xmin_, ey = ymax_ - ymin_;
    // The margin is 3 % of the largest of the two extents, the reading diameter and 1 m. For a
    // lone station with radius 0, ex = ey = 0, pad = 0.03 and ex becomes max(0.06, 2) = 2 m.
    const double pad = std::max({ex, ey, 2 * data_.radius, 1.0}) * 0.03;
    ex = std::max(ex + 2 * pad, 2 * std::max(data_.radius, 1.0));
    ey = std::max(ey + 2 * pad, 2 * std::max(data_.radius, 1.0));
    // The aspect is capped at 20 : 1, so stations along a line still get a frame of visible
    // height.
    if (ex < ey * 0.05) ex = ey * 0.05;
    if (ey < ex * 0.05) ey = ex * 0.05;
    layout.sx = 0.5 * (xmin_ + xmax_);
    layout.sy = 0.5 * (ymin_ + ymax_);
    // Less than 2 px inside the margins leaves the default layout: an empty frame and a scale of
    // 1.
    if (!(w - 2 * m > 2) || !(h - 2 * m > 2)) return layout;

    const TitleBlock title = Title(f, w - 2 * m);
    const double freeHeight = h - 2 * m - title.height - bottomBand;
    // Fits the extent into the room while keeping its aspect; 0 when either side of the room is
    // under 2 px.
    auto scaleFor = [&](double dw, double dh) {
        return dw >= 2 && dh >= 2 ? std::min(dw / ex, dh / ey) : 0.0;
    };

    // The legend goes beside the frame or under it, whichever leaves the larger map: a
    // survey wider than the picture's free space would otherwise leave bands above and
    // below the frame, a tall one bands at its sides.
    // Beside: the colour bar is about half the frame's height, which depends on the
    // legend's width; the second pass settles it.
    const double roomBeside = h - 2 * m - title.height;
    double barBeside = 0, scaleBeside = 0;
    QSizeF legendBeside;
    double frameHeightBeside = freeHeight;
    // The first pass guesses that the frame takes all of the free height. The second pass sizes
    // the colour bar from the frame height that the first pass's scale gives.
    for (int k = 0; k < 2; ++k) {
        // Half the frame's height, yet leaving 14 text heights for the other blocks, and at least
        // 4. With a 600 px frame and f = 13 this is min(300, 418) = 300 px.
        barBeside = std::max(f * 4, std::min(frameHeightBeside * 0.5, frameHeightBeside - f * 14));
        // The legend is measured at scale 1. The scale bar block keeps a fixed width, so this size
        // still holds once the real scale is known. A dot radius of 0.45 f equals the cap the
        // symbol rows put on it.
        std::vector<LegendBlock> b = LegendBlocks(f, false, barBeside, 1, f * 0.45);
        legendBeside = Flow(b, false, roomBeside, f);
        // With no legend, only the band for the last x label is kept to the frame's right.
        const double taken = legendBeside.isEmpty() ? rightBand : gap + legendBeside.width();
        scaleBeside = scaleFor(w - 2 * m - leftBand - taken, freeHeight);
        frameHeightBeside = ey * scaleBeside;
    }
    // Under: the colour bar lies across.
    const double roomUnder = w - 2 * m;
    // Lying under the frame, the bar takes 30 % of the width, kept between 6 and 16 text heights.
    const double barUnder = std::clamp(roomUnder * 0.3, f * 6, f * 16);
    std::vector<LegendBlock> b = LegendBlocks(f, true, barUnder, 1, f * 0.45);
    const QSizeF legendUnder = Flow(b, true, roomUnder, f);
    const double scaleUnder =
        scaleFor(w - 2 * m - leftBand - rightBand,
                 freeHeight - (legendUnder.isEmpty() ? 0 : gap + legendUnder.height()));

    // Beside is the usual place; under only for a clearly larger map.
    const bool under = scaleUnder > scaleBeside * 1.05;
    const double scale = under ? scaleUnder : scaleBeside;
    // A scale that is 0, NaN or infinite leaves the default layout, with an empty frame.
    if (!(scale > 0) || !std::isfinite(scale)) return layout;
    const QSizeF legendSize = under ? legendUnder : legendBeside;
    layout.scale = scale;
    const double rw = ex * scale, rh = ey * scale;

    // The title, the frame with its labels and the legend are centred together.
    double totalWidth = 0, totalHeight = 0;
    if (under) {
        totalWidth = std::max(leftBand + rw + rightBand, legendSize.width());
        totalHeight =
            title.height + rh + bottomBand + (legendSize.isEmpty() ? 0 : gap + legendSize.height());
    } else {
        totalWidth = leftBand + rw + (legendSize.isEmpty() ? rightBand : gap + legendSize.width());
        totalHeight = title.height + std::max(rh + bottomBand, legendSize.height());
    }
    // The block is centred in the room inside the margins. When it is wider or taller than that
    // room, it starts at the margin.
    const double x0 = m + std::max(0.0, (w - 2 * m - totalWidth) / 2);
    const double y0 = m + std::max(0.0, (h - 2 * m - totalHeight) / 2);
    layout.frame = QRectF(x0 + leftBand, y0 + title.height, rw, rh);
    // The title starts at the block's left edge but moves left far enough to end inside the right
    // margin. It never moves past the left margin.
    layout.titleAt = QPointF(std::max(m, std::min(x0, w - m - title.width)), y0);
    layout.legendBelow = under;
    layout.legendRoom = under ? roomUnder : roomBeside;
    layout.legend = under ? QRectF(std::max(m, std::min(x0, w - m - legendSize.width())),
                                   layout.frame.bottom() + bottomBand + gap, legendSize.width(),
                                   legendSize.height())
                          : QRectF(layout.frame.right() + gap, layout.frame.top(),
                                   legendSize.width(), legendSize.height());

    // The count is at least 1, so a run without stations does not divide by zero. The spacing is
    // the side of the square each station would get if they were spread evenly.
    const std::size_t count = std::max<std::size_t>(data_.stations.size(), 1);
    const double spacing = std::sqrt(rw * rh / static_cast<double>(count));
    // For an 800 x 600 frame with 100 stations, the spacing is √4800 ≈ 69.3, and min(6.6, 15.2)
    // gives a 6.6 px dot.
    layout.dotRadius = std::clamp(std::min(std::min(rw, rh) * 0.011, spacing * 0.22), 2.5, 12.0);

    // The legend is rebuilt with the final scale and dot radius. The colour bar block's bar is
    // moved into picture coordinates through its corner and origin. If that block was dropped,
    // colourBar stays empty.
    for (const LegendBlock& block : Legend(layout, under ? barUnder : barBeside)) {
        if (!block.colourBar.isEmpty())
            layout.colourBar = block.colourBar.translated(block.corner + block.origin);
    }
    return layout;
}

CorrectionMap::TitleBlock CorrectionMap::Title(double f, double width) const {
    TitleBlock t;
    // Kept at least 1 px, so eliding and wrapping always have a positive width to work with.
    const double room = std::max(width, 1.0);
    const QFont titleFont = MapFont(f * 1.4, true);
    const QFontMetricsF fmTitle(titleFont);
    // A title wider than the room is cut with an ellipsis; only the subtitle is wrapped.
    t.lines.push_back(
        {fmTitle.elidedText(ShowsAnomaly() ? Word("map-title-anomaly") : Word("map-title"),
                            Qt::ElideRight, room),
         {0, fmTitle.ascent()},
         titleFont,
         QColor(30, 30, 30)});
    // The y where the subtitle's first row starts, 0.2 f below the title.
    double y = fmTitle.ascent() + fmTitle.descent() + f * 0.2;

    QStringList parts;
    if (!data_.name.isEmpty()) parts << data_.name;
    parts << StationsText(static_cast<int>(data_.stations.size()));
    if (data_.radius > 0) {
        parts << Word("map-radius").arg(PolishLocale().toString(data_.radius, 'g', 6));
    }
    // The range appears only when there are values and the scale's minimum is finite.
    if (!Values().empty() && std::isfinite(scale_.min)) {
        // At least 3 decimals, and more when the range is narrow: the step that Decimals is given
        // is a hundredth of the range.
        const int d = std::max(3, Decimals((scale_.max - scale_.min) / 100));
        parts << (ShowsAnomaly() ? Word("map-range-anomaly") : Word("map-range"))
                     .arg(FormatNumber(scale_.min, d), FormatNumber(scale_.max, d));
    }
    // Broken between its parts on a narrow picture rather than cut.
    const QFont font = MapFont(f * 0.9);
    const QFontMetricsF fmLine(font);
    const QString separator = QStringLiteral("  ·  ");
    QStringList rows;
    QString row;
    // Greedy wrapping: a part joins the current row unless the row would grow wider than the room.
    // A part too wide on its own starts a row by itself and is elided below.
    for (const QString& part : parts) {
        const QString longer = row.isEmpty() ? part : row + separator + part;
        if (!row.isEmpty() && fmLine.horizontalAdvance(longer) > room) {
            rows << row;
            row = part;
        } else {
            row = longer;
        }
    }
    if (!row.isEmpty()) rows << row;
    for (const QString& l : rows) {
        t.lines.push_back({fmLine.elidedText(l, Qt::ElideRight, room),
                           {0, y + fmLine.ascent()},
                           font,
                           QColor(90, 90, 90)});
        y += fmLine.lineSpacing();
    }
    // The height includes 0.7 f of space between the title and the frame.
    t.height = y + f * 0.7;
    // The width is the right edge of the widest line's box, which LayoutAt uses to keep the title
    // inside the margin.
    for (const TextLine& n : t.lines)
        t.width = std::max(t.width, n.Box().right());
    return t;
}

void CorrectionMap::DrawCoordinates(QPainter& p, const Layout& layout) const {
    const QRectF& r = layout.frame;
    const double f = layout.textHeight;
    const QFont font = MapFont(f * 0.68);
    const QFontMetricsF fm(font);
    p.setFont(font);
    // Ticks are 1 px lines; without antialiasing they stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The frame's top left gives the smallest x and the largest y; its bottom right gives the
    // largest x and the smallest y.
    const QPointF topLeft = layout.World(r.topLeft()), bottomRight = layout.World(r.bottomRight());
    const double tick = f * 0.35;

    auto label = [](double v, double step) {
        // The number of decimals follows the tick step, so labels like 0,5 and 1,0 keep the same
        // form.
        return PolishLocale().toString(v, 'f', Decimals(step) > 0 ? Decimals(step) : 0);
    };
    const auto xs =
        Ticks(topLeft.x(), bottomRight.x(), std::max(2, static_cast<int>(r.width() / (f * 9))));
    const double stepX = xs.size() > 1 ? xs[1] - xs[0] : 1;
    for (double x : xs) {
        const double px = layout.Pixel(x, 0).x();
        // Ticks within 1 px of the frame's sides are skipped, so none is drawn on the frame's
        // corner.
        if (px < r.left() + 1 || px > r.right() - 1) continue;
        p.setPen(QColor(90, 90, 90));
        p.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + tick));
        const QString t = label(x, stepX);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QPointF(px - fm.horizontalAdvance(t) / 2, r.bottom() + tick + fm.ascent() + 1),
                   t);
    }
    const auto ys =
        Ticks(bottomRight.y(), topLeft.y(), std::max(2, static_cast<int>(r.height() / (f * 9))));
    const double stepY = ys.size() > 1 ? ys[1] - ys[0] : 1;
    for (double y : ys) {
        const double py = layout.Pixel(0, y).y();
        if (py < r.top() + 1 || py > r.bottom() - 1) continue;
        p.setPen(QColor(90, 90, 90));
        p.drawLine(QPointF(r.left() - tick, py), QPointF(r.left(), py));
        const QString t = label(y, stepY);
        p.save();
        // The origin moves to where the label's start should be. After the rotation by -90° the
        // text reads upward, centred on its tick, with its descent clear of the tick.
        p.translate(r.left() - tick - fm.descent() - 2, py + fm.horizontalAdvance(t) / 2);
        p.rotate(-90);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QPointF(0, 0), t);
        p.restore();
    }
}

}  // namespace kestrum
