// What the parts of the map draw with: fonts, numbers as the map writes them, lines of text,
// the station symbols, and the pieces the title and the legend are made of.
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "map/CorrectionMap.h"

class QLocale;

namespace kestrum {

namespace mapdrawing {

QFont MapFont(double px, bool bold = false);
const QLocale& PolishLocale();
QString FormatNumber(double v, int decimals);

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A line of text from the start of its baseline, in its font and colour.
struct TextLine {
    QString text;
    QPointF baseline;
    QFont font;
    QColor colour;

    QRectF Box() const {
        const QFontMetricsF fm(font);
        const QRectF box(baseline.x(), baseline.y() - fm.ascent(), fm.horizontalAdvance(text),
                         fm.ascent() + fm.descent());
        return box.united(fm.boundingRect(text).translated(baseline));
    }
    void Draw(QPainter& p, QPointF o) const {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(baseline + o, text);
    }
};

void Dot(QPainter& p, QPointF c, double r, const QColor& colour);
void Ring(QPainter& p, QPointF c, double r);
// A station without a triangle within the reading radius: a hollow crossed square, so that
// its 0 reads as "nothing summed here" and not as a value of the colour scale.
void CrossedSquare(QPainter& p, QPointF c, double r);
// A station whose height differs from the terrain's: a small triangle centred on `c`, `t`
// from its centre to its corners, pointing up or down, with a light halo.
void HeightMark(QPainter& p, QPointF c, double t, bool up);
// A station whose reading disc the terrain covers only in part: a dashed ring just outside
// its dot (inside an outlier's ring), on a light halo.
void PartialRing(QPainter& p, QPointF c, double r);
inline constexpr double kPartialRing = 1.32;  // its radius, in dot radii
QColor NumberColour(bool outlier, bool withoutTriangles);

}  // namespace mapdrawing

struct CorrectionMap::LegendBlock {
    QPointF corner;  // top left; from the legend's corner until placed
    QPointF origin;  // where the block's own coordinates start, from its corner
    QSizeF size;
    std::vector<mapdrawing::TextLine> lines;
    std::function<void(QPainter&, QPointF)> draw;  // given where its coordinates start
    QRectF colourBar;  // the colour bar in the block's coordinates; empty in other blocks
};

struct CorrectionMap::TitleBlock {
    std::vector<mapdrawing::TextLine> lines;  // from the title's top left
    double width = 0, height = 0;
};

}  // namespace kestrum
