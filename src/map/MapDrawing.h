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

QFont Czcionka(double px, bool gruba = false);
const QLocale& Polski();
QString Liczba(double v, int miejsca);

inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A line of text from the start of its baseline, in its font and colour.
struct Napis {
    QString text;
    QPointF baza;
    QFont textHeight;
    QColor kolor;

    QRectF Prostokat() const {
        const QFontMetricsF fm(textHeight);
        const QRectF wiersz(baza.x(), baza.y() - fm.ascent(), fm.horizontalAdvance(text),
                            fm.ascent() + fm.descent());
        return wiersz.united(fm.boundingRect(text).translated(baza));
    }
    void Rysuj(QPainter& p, QPointF o) const {
        p.setFont(textHeight);
        p.setPen(kolor);
        p.drawText(baza + o, text);
    }
};

void Kropka(QPainter& p, QPointF c, double r, const QColor& kolor);
void Pierscien(QPainter& p, QPointF c, double r);
// A station without a triangle within the reading radius: a hollow crossed square, so that
// its 0 reads as "nothing summed here" and not as a value of the colour scale.
void KwadratBezTrojkatow(QPainter& p, QPointF c, double r);
QColor KolorNumeru(bool outlier, bool bezTrojkatow);

}  // namespace mapdrawing

struct CorrectionMap::TBlok {
    QPointF rog;       // top left; from the legend's corner until placed
    QPointF poczatek;  // where the block's own coordinates start, from its corner
    QSizeF rozmiar;
    std::vector<mapdrawing::Napis> napisy;
    std::function<void(QPainter&, QPointF)> rysuj;  // given where its coordinates start
    QRectF colourBar;  // the colour bar in the block's coordinates; empty in other blocks
};

struct CorrectionMap::TTytul {
    std::vector<mapdrawing::Napis> napisy;  // from the title's top left
    double szerokosc = 0, wysokosc = 0;
};

}  // namespace kestrum
