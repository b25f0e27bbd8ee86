// The legend: the colour bar with its ticks and the outliers' extremes, a row per symbol,
// the height tints and the scale bar, each a block; the blocks flow down beside the map or
// across under it.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QLocale>
#include <QPolygonF>

#include "map/MapDrawing.h"
#include "map/MapStatistics.h"

namespace kestrum {

using namespace mapdrawing;

namespace {

// The baseline that centres a line of that font on `y`.
double Srodkiem(const QFontMetricsF& fm, double y) {
    return y + (fm.ascent() - fm.descent()) / 2;
}

}  // namespace

std::vector<CorrectionMap::TBlok> CorrectionMap::Bloki(double f, bool poziomo, double dlugosc,
                                                       double scale, double dotRadius) const {
    std::vector<TBlok> bloki;
    const QFont gruba = Czcionka(f * 0.85, true);
    const QFont opis = Czcionka(f * 0.75);
    const QFontMetricsF mg(gruba), mo(opis);
    const QColor czarny(40, 40, 40), szary(100, 100, 100);
    // The block's size is what its drawing and texts cover; its corner is their top left.
    auto zamknij = [&bloki](TBlok b, QRectF granice) {
        for (const Napis& n : b.napisy)
            granice = granice.united(n.Prostokat());
        b.poczatek = -granice.topLeft();
        b.rozmiar = granice.size();
        bloki.push_back(std::move(b));
    };

    if (!dane_.corrections.empty() && !dane_.stations.empty()) {
        // The colour bar: upright beside the map, lying under it.
        TBlok b;
        b.napisy.push_back(
            {QStringLiteral("Poprawka [mGal]"), {0, mg.ascent()}, gruba, QColor(30, 30, 30)});
        bool ponad = false, ponizej = false;
        for (std::size_t i = 0; i < odstajace_.size(); ++i) {
            if (odstajace_[i]) (dane_.corrections[i] > gora_ ? ponad : ponizej) = true;
        }
        // Triangles past the ends when outliers lie beyond them, with their extreme value.
        const int dokl = std::max(3, Decimals((gora_ - dol_) / 100));
        const QString doTekst = QStringLiteral("do %1").arg(Liczba(maxPoprawka_, dokl));
        const QString odTekst = QStringLiteral("od %1").arg(Liczba(minPoprawka_, dokl));
        const QColor kolorOdst = KolorNumeru(true, false);
        const double grubosc = std::max(f * 1.1, 8.0), tw = grubosc * 0.9;
        const double y0 = mg.ascent() + mg.descent() + f * 0.5;
        auto zderza = [&b](const Napis& n) {
            const QRectF r = n.Prostokat();
            return std::any_of(b.napisy.begin(), b.napisy.end(),
                               [&r](const Napis& x) { return x.Prostokat().intersects(r); });
        };
        QRectF colourBar;
        QPolygonF nad, pod;
        std::vector<QLineF> kreski;
        if (!poziomo) {
            colourBar = QRectF(0, y0 + (ponad ? tw : 0), grubosc, dlugosc);
            const double tx = colourBar.right() + f * 0.55;
            if (ponad) {
                nad << colourBar.topLeft() << colourBar.topRight()
                    << QPointF(colourBar.center().x(), colourBar.top() - tw);
                b.napisy.push_back(
                    {doTekst, {tx, Srodkiem(mo, colourBar.top() - tw / 2)}, opis, kolorOdst});
            }
            if (ponizej) {
                pod << colourBar.bottomLeft() << colourBar.bottomRight()
                    << QPointF(colourBar.center().x(), colourBar.bottom() + tw);
                b.napisy.push_back(
                    {odTekst, {tx, Srodkiem(mo, colourBar.bottom() + tw / 2)}, opis, kolorOdst});
            }
            // Round ticks; the scale's ends are data values and stay unlabelled.
            const auto tiki =
                Ticks(dol_, gora_, std::max(2, static_cast<int>(dlugosc / (f * 3.5))));
            const int miejsca = tiki.size() > 1 ? Decimals(tiki[1] - tiki[0]) : 3;
            for (double v : tiki) {
                const double yy = colourBar.bottom() - (v - dol_) / (gora_ - dol_) * dlugosc;
                const Napis n{Liczba(v, miejsca), {tx, Srodkiem(mo, yy)}, opis, czarny};
                if (zderza(n)) continue;  // room for the outliers' values at the ends
                b.napisy.push_back(n);
                kreski.emplace_back(colourBar.right(), yy, colourBar.right() + f * 0.35, yy);
            }
        } else {
            double x = 0;
            const double yc = y0 + grubosc / 2;
            if (ponizej) {
                b.napisy.push_back({odTekst, {0, Srodkiem(mo, yc)}, opis, kolorOdst});
                x = mo.horizontalAdvance(odTekst) + f * 0.4;
                pod << QPointF(x + tw, y0) << QPointF(x + tw, y0 + grubosc) << QPointF(x, yc);
                x += tw;
            }
            colourBar = QRectF(x, y0, dlugosc, grubosc);
            if (ponad) {
                nad << colourBar.topRight() << colourBar.bottomRight()
                    << QPointF(colourBar.right() + tw, yc);
                b.napisy.push_back({doTekst,
                                    {colourBar.right() + tw + f * 0.4, Srodkiem(mo, yc)},
                                    opis,
                                    kolorOdst});
            }
            // As many round ticks as their numbers leave room for side by side; at the last
            // try a number that would touch its neighbour is left out.
            const std::size_t stale = b.napisy.size();
            for (int ile = std::max(2, static_cast<int>(dlugosc / (f * 3))); ile >= 1; --ile) {
                b.napisy.resize(stale);
                kreski.clear();
                const auto tiki = Ticks(dol_, gora_, ile);
                const int miejsca = tiki.size() > 1 ? Decimals(tiki[1] - tiki[0]) : 3;
                bool miesci = true;
                double prawa = -kInf;
                for (double v : tiki) {
                    const double xx = colourBar.left() + (v - dol_) / (gora_ - dol_) * dlugosc;
                    const QString t = Liczba(v, miejsca);
                    const double sz = mo.horizontalAdvance(t);
                    kreski.emplace_back(xx, colourBar.bottom(), xx, colourBar.bottom() + f * 0.3);
                    if (xx - sz / 2 < prawa + f * 0.6) {
                        miesci = false;
                        if (ile > 1) break;
                        continue;
                    }
                    prawa = xx + sz / 2;
                    b.napisy.push_back({t,
                                        {xx - sz / 2, colourBar.bottom() + f * 0.35 + mo.ascent()},
                                        opis,
                                        czarny});
                }
                if (miesci) break;
            }
        }
        b.colourBar = colourBar;
        b.rysuj = [this, colourBar, nad, pod, kreski, poziomo](QPainter& p, QPointF o) {
            const QRectF r = colourBar.translated(o);
            // One line per pixel, in the very colours of the dots.
            p.setRenderHint(QPainter::Antialiasing, false);
            const int ile =
                std::max(1, static_cast<int>(std::lround(poziomo ? r.width() : r.height())));
            for (int i = 0; i < ile; ++i) {
                const double t = (i + 0.5) / ile;
                if (poziomo) {
                    p.setPen(CorrectionColour(dol_ + t * (gora_ - dol_)));
                    p.drawLine(QPointF(r.left() + i, r.top()),
                               QPointF(r.left() + i, r.bottom() - 1));
                } else {
                    p.setPen(CorrectionColour(gora_ - t * (gora_ - dol_)));
                    p.drawLine(QPointF(r.left(), r.top() + i), QPointF(r.right() - 1, r.top() + i));
                }
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const auto& [trojkat, v] : {std::pair{nad, gora_}, std::pair{pod, dol_}}) {
                if (trojkat.isEmpty()) continue;
                p.setPen(QPen(RingColour(), 2));
                p.setBrush(CorrectionColour(v));
                p.drawPolygon(trojkat.translated(o));
            }
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(QColor(40, 40, 40));
            for (const QLineF& k : kreski)
                p.drawLine(k.translated(o));
        };
        QRectF granice = colourBar.united(nad.boundingRect()).united(pod.boundingRect());
        for (const QLineF& k : kreski)
            granice = granice.united(QRectF(k.p1(), k.p2()).normalized());
        zamknij(std::move(b), granice);
    }

    // The symbols, one row each.
    struct Wiersz {
        int symbol;
        QString text, dopisek;
    };
    std::vector<Wiersz> wiersze;
    if (OutlierCount() > 0) {
        wiersze.push_back({0, QStringLiteral("odstające poprawki: %1").arg(OutlierCount()),
                           QStringLiteral("(poza 3 × IQR od kwartyli)")});
    }
    if (WithoutTrianglesCount() > 0) {
        wiersze.push_back(
            {1, QStringLiteral("brak trójkątów w promieniu: %1").arg(WithoutTrianglesCount()),
             QStringLiteral("(poprawka 0, nic nie zsumowano)")});
    }
    bool brak = false;
    for (int i = 0; i < static_cast<int>(dane_.stations.size()); ++i)
        brak = brak || !HasCorrection(i);
    if (brak) wiersze.push_back({2, QStringLiteral("bez poprawki"), QString()});
    if (warstwice_ > 0) {
        wiersze.push_back(
            {3, QStringLiteral("warstwice co %1 m").arg(Polski().toString(warstwice_, 'g', 6)),
             QString()});
    }
    if (!wiersze.empty()) {
        TBlok b;
        const double sx = f * 1.1, tx = f * 2.4;
        std::vector<std::pair<int, double>> symbole;
        QRectF granice;
        double y = 0;
        for (const Wiersz& w : wiersze) {
            const double yc = y + std::max(f * 0.75, mo.lineSpacing() / 2);
            b.napisy.push_back({w.text, {tx, Srodkiem(mo, yc)}, opis, czarny});
            if (!w.dopisek.isEmpty()) {
                b.napisy.push_back(
                    {w.dopisek, {tx, Srodkiem(mo, yc) + mo.lineSpacing()}, opis, szary});
            }
            symbole.emplace_back(w.symbol, yc);
            granice = granice.united(QRectF(sx - f * 1.1, yc - f * 1.1, f * 2.2, f * 2.2));
            y += std::max(f * 1.5, (w.dopisek.isEmpty() ? 1 : 2) * mo.lineSpacing()) + f * 0.5;
        }
        const double r = std::min(dotRadius, f * 0.45);
        b.rysuj = [this, symbole, sx, r, f](QPainter& p, QPointF o) {
            p.setRenderHint(QPainter::Antialiasing, true);
            for (const auto& [symbol, yc] : symbole) {
                const QPointF c = o + QPointF(sx, yc);
                switch (symbol) {
                    case 0:
                        Pierscien(p, c, r);
                        Kropka(p, c, r, CorrectionColour(gora_));
                        break;
                    case 1:
                        KwadratBezTrojkatow(p, c, r * 0.9);
                        break;
                    case 2:
                        p.setPen(QPen(QColor(110, 110, 110), std::max(1.0, r * 0.25)));
                        p.setBrush(QColor(255, 255, 255));
                        p.drawEllipse(c, r, r);
                        break;
                    default:
                        p.setPen(QPen(QColor(120, 90, 60, 150), std::max(0.6, f * 0.08)));
                        p.drawLine(c - QPointF(f * 0.6, 0), c + QPointF(f * 0.6, 0));
                        break;
                }
            }
        };
        zamknij(std::move(b), granice);
    }

    if (!dane_.triangles.empty()) {
        // Height tints as a small bar with the terrain's lowest and highest point.
        TBlok b;
        b.napisy.push_back({QStringLiteral("Wysokość terenu [m]"), {0, mo.ascent()}, opis, czarny});
        const QRectF hb(0, mo.ascent() + mo.descent() + f * 0.3, f * 7, f * 0.7);
        const QString a = Polski().toString(zmin_, 'f', 0), z = Polski().toString(zmax_, 'f', 0);
        const double ty = hb.bottom() + f * 0.15 + mo.ascent();
        b.napisy.push_back({a, {0, ty}, opis, czarny});
        b.napisy.push_back({z, {hb.right() - mo.horizontalAdvance(z), ty}, opis, czarny});
        b.rysuj = [this, hb](QPainter& p, QPointF o) {
            const QRectF r = hb.translated(o);
            p.setRenderHint(QPainter::Antialiasing, false);
            const int kol = std::max(1, static_cast<int>(r.width()));
            for (int i = 0; i < kol; ++i) {
                p.setPen(HeightColour(zmin_ + (zmax_ - zmin_) * (i + 0.5) / kol));
                p.drawLine(QPointF(r.left() + i, r.top()), QPointF(r.left() + i, r.bottom() - 1));
            }
            p.setPen(QColor(90, 90, 90));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        };
        zamknij(std::move(b), hb);
    }

    // A round length of at most eight text heights, in four alternating blocks. Its width
    // is kept whatever the length, so that the legend measured before the map's scale is
    // known keeps its size.
    const double dl = RoundLength(f * 8 / scale);
    if (dl > 0 && std::isfinite(scale)) {
        TBlok b;
        const double px = dl * scale;
        b.napisy.push_back({QStringLiteral("Skala"), {0, mo.ascent()}, opis, czarny});
        const QRectF colourBar(0, mo.ascent() + mo.descent() + f * 0.3, px, f * 0.4);
        const double ty = colourBar.bottom() + f * 0.15 + mo.ascent();
        const QString pol = Polski().toString(dl / 2, 'g', 6);
        const QString koniec = Polski().toString(dl, 'g', 6);
        b.napisy.push_back({QStringLiteral("0"), {0, ty}, opis, czarny});
        b.napisy.push_back({pol, {px / 2 - mo.horizontalAdvance(pol) / 2, ty}, opis, czarny});
        b.napisy.push_back({koniec + QStringLiteral(" m"),
                            {px - mo.horizontalAdvance(koniec) / 2, ty},
                            opis,
                            czarny});
        b.rysuj = [colourBar](QPainter& p, QPointF o) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(QColor(40, 40, 40), 1));
            for (int k = 0; k < 4; ++k) {
                p.setBrush(k % 2 == 0 ? QColor(40, 40, 40) : QColor(255, 255, 255));
                p.drawRect(QRectF(o.x() + colourBar.left() + colourBar.width() * k / 4,
                                  o.y() + colourBar.top(), colourBar.width() / 4,
                                  colourBar.height()));
            }
        };
        zamknij(std::move(b),
                QRectF(0, colourBar.top(), f * 8 + mo.horizontalAdvance(QStringLiteral("00 000 m")),
                       colourBar.height()));
    }
    return bloki;
}

QSizeF CorrectionMap::Rozmiesc(std::vector<TBlok>& bloki, bool poziomo, double miejsce, double f) {
    auto wzdluz = [poziomo](const QSizeF& s) { return poziomo ? s.width() : s.height(); };
    auto wpoprzek = [poziomo](const QSizeF& s) { return poziomo ? s.height() : s.width(); };
    const double odstep = poziomo ? f * 2 : f * 1.3;    // between blocks of a column or row
    const double miedzy = poziomo ? f * 1.2 : f * 1.5;  // between columns or rows
    std::erase_if(bloki, [&](const TBlok& b) { return wzdluz(b.rozmiar) > miejsce; });
    if (bloki.empty()) return {};
    double a = 0, b0 = 0, pas = 0, dlugosc = 0;
    for (TBlok& b : bloki) {
        if (a > 0 && a + wzdluz(b.rozmiar) > miejsce) {
            b0 += pas + miedzy;
            a = 0;
            pas = 0;
        }
        b.rog = poziomo ? QPointF(a, b0) : QPointF(b0, a);
        dlugosc = std::max(dlugosc, a + wzdluz(b.rozmiar));
        pas = std::max(pas, wpoprzek(b.rozmiar));
        a += wzdluz(b.rozmiar) + odstep;
    }
    return poziomo ? QSizeF(dlugosc, b0 + pas) : QSizeF(b0 + pas, dlugosc);
}

std::vector<CorrectionMap::TBlok> CorrectionMap::Legenda(const Layout& u, double dlugosc) const {
    std::vector<TBlok> bloki = Bloki(u.textHeight, u.legendBelow, dlugosc, u.scale, u.dotRadius);
    Rozmiesc(bloki, u.legendBelow, u.legendRoom, u.textHeight);
    const QRectF obraz(QPointF(0, 0), u.picture);
    for (TBlok& b : bloki)
        b.rog += u.legend.topLeft();
    // Whatever the layout, nothing is drawn past the picture's edge.
    std::erase_if(bloki, [&](const TBlok& b) { return !obraz.contains(QRectF(b.rog, b.rozmiar)); });
    return bloki;
}

}  // namespace kestrum
