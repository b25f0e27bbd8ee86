#include "map/MapDrawing.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QPainterPath>

namespace kestrum::mapdrawing {

QFont Czcionka(double px, bool gruba) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    f.setBold(gruba);
    return f;
}

const QLocale& Polski() {
    static const QLocale l(QLocale::Polish, QLocale::Poland);
    return l;
}

QString Liczba(double v, int miejsca) {
    if (v == 0) v = 0;  // no "-0"
    return Polski().toString(v, 'f', miejsca);
}

void Kropka(QPainter& p, QPointF c, double r, const QColor& kolor) {
    p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, r * 0.18)));
    p.setBrush(kolor);
    p.drawEllipse(c, r, r);
}

void Pierscien(QPainter& p, QPointF c, double r) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, r * 0.75));
    p.drawEllipse(c, r * 1.9, r * 1.9);
    p.setPen(QPen(CorrectionMap::RingColour(), r * 0.45));
    p.drawEllipse(c, r * 1.9, r * 1.9);
}

void KwadratBezTrojkatow(QPainter& p, QPointF c, double r) {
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

QColor KolorNumeru(bool outlier, bool bezTrojkatow) {
    return outlier        ? CorrectionMap::RingColour().darker(140)
           : bezTrojkatow ? QColor(20, 20, 20)
                          : QColor(40, 40, 40);
}

}  // namespace kestrum::mapdrawing
