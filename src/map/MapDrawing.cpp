/*
 * Helpers shared by the map's drawing code: a sans-serif font sized in pixels, numbers written in
 * the Polish locale, and the station symbols. Each symbol is drawn straight onto a QPainter around
 * a centre point, sized from the dot radius, and sets its own pen and brush, so code drawing after
 * it must set them again. The ring, crossed square, height triangle and dashed ring first lay a
 * wide near-white stroke and then a narrower coloured one over it, which keeps them readable on
 * any terrain tint.
 */
#include "map/MapDrawing.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QPainterPath>

namespace kestrum::mapdrawing {

QFont MapFont(double px, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    // The pixel size is rounded and kept at 1 or more, so a very small text height still gives a
    // usable font.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    f.setBold(bold);
    return f;
}

const QLocale& PolishLocale() {
    // A function-local static, built on the first call and shared by every later one.
    static const QLocale l(QLocale::Polish, QLocale::Poland);
    return l;
}

QString FormatNumber(double v, int decimals) {
    // -0.0 compares equal to 0, so this replaces it with +0 and, with 3 decimals, it prints as
    // "0,000", not "-0,000".
    if (v == 0) v = 0;  // no "-0"
    return PolishLocale().toString(v, 'f', decimals);
}

void Dot(QPainter& p, QPointF c, double r, const QColor& colour) {
    // The outline grows with the dot, 18 % of its radius, but never drops below 1 px.
    p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, r * 0.18)));
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
}

void Ring(QPainter& p, QPointF c, double r) {
    p.setBrush(Qt::NoBrush);
    // The same circle at 1.9 r is stroked twice: 0.75 r of white, then 0.45 r of the ring colour,
    // leaving a 0.15 r white edge on each side.
    p.setPen(QPen(Qt::white, r * 0.75));
    p.drawEllipse(c, r * 1.9, r * 1.9);
    p.setPen(QPen(CorrectionMap::RingColour(), r * 0.45));
    p.drawEllipse(c, r * 1.9, r * 1.9);
}

void CrossedSquare(QPainter& p, QPointF c, double r) {
    // A square of half-side r, so it spans the same 2 r as a dot.
    const QRectF k(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath s;
    s.addRect(k);
    s.moveTo(k.topLeft());
    s.lineTo(k.bottomRight());
    s.moveTo(k.topRight());
    s.lineTo(k.bottomLeft());
    p.setBrush(Qt::NoBrush);
    p.strokePath(s, QPen(QColor(255, 255, 255, 230), std::max(3.0, r * 0.6), Qt::SolidLine,
                         Qt::SquareCap, Qt::MiterJoin));
    p.strokePath(s, QPen(QColor(20, 20, 20), std::max(1.5, r * 0.26), Qt::SolidLine, Qt::SquareCap,
                         Qt::MiterJoin));
}

void HeightMark(QPainter& p, QPointF c, double t, bool up) {
    // Screen y grows downward, so k = 1 puts the apex above c. The 0.866 and 0.5 factors place
    // every corner at distance t from c, which makes the triangle equilateral.
    const double k = up ? 1 : -1;
    QPainterPath s;
    s.moveTo(c + QPointF(0, -k * t));
    s.lineTo(c + QPointF(-0.866 * t, k * 0.5 * t));
    s.lineTo(c + QPointF(0.866 * t, k * 0.5 * t));
    s.closeSubpath();
    p.strokePath(s, QPen(QColor(255, 255, 255, 230), std::max(2.0, t * 0.45), Qt::SolidLine,
                         Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(s, CorrectionMap::HeightMarkColour());
    p.strokePath(s, QPen(CorrectionMap::HeightMarkColour().darker(250), std::max(0.8, t * 0.14),
                         Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void PartialRing(QPainter& p, QPointF c, double r) {
    // At 1.32 dot radii the dashed ring lies outside the dot (r) and inside an outlier's ring (1.9
    // r).
    const double radius = r * kPartialRing, width = std::max(1.5, r * 0.28);
    p.setBrush(Qt::NoBrush);
    // The halo is wider than the dashes by at least 1.5 px, so it shows between and around them.
    p.setPen(QPen(QColor(255, 255, 255, 230), width + std::max(1.5, r * 0.2)));
    p.drawEllipse(c, radius, radius);
    // Dashes, so that it reads as a broken circle: a disc only partly covered.
    QPen dashes(CorrectionMap::PartlyOnTerrainColour(), width, Qt::CustomDashLine, Qt::FlatCap);
    dashes.setDashPattern({2.2, 1.4});
    p.setPen(dashes);
    p.drawEllipse(c, radius, radius);
}

QColor NumberColour(bool outlier, bool withoutTriangles) {
    // An outlier's colour wins when a station is both an outlier and without triangles.
    return outlier            ? CorrectionMap::RingColour().darker(140)
           : withoutTriangles ? QColor(20, 20, 20)
                              : QColor(40, 40, 40);
}

}  // namespace kestrum::mapdrawing
