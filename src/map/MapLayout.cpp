// Where the parts of the figure go: the frame at the survey's shape, the title over it, the
// legend beside or under it, and the coordinates along the frame.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QStringList>

#include "map/MapDrawing.h"

namespace kestrum {

using namespace mapdrawing;

namespace {

QString Stacje(int n) {
    const int j = n % 10, d = n % 100;
    const char* slowo = n == 1                                        ? "stacja"
                        : (j >= 2 && j <= 4 && !(d >= 12 && d <= 14)) ? "stacje"
                                                                      : "stacji";
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(slowo));
}

}  // namespace

QPointF CorrectionMap::Layout::Pixel(double x, double y) const {
    const QPointF c = frame.center();
    return {c.x() + (x - sx) * scale, c.y() - (y - sy) * scale};
}

QPointF CorrectionMap::Layout::World(QPointF piksel) const {
    const QPointF c = frame.center();
    return {sx + (piksel.x() - c.x()) / scale, sy - (piksel.y() - c.y()) / scale};
}

CorrectionMap::Layout CorrectionMap::LayoutAt(QSizeF rozmiar) const {
    Layout u;
    u.picture = rozmiar;
    const double w = rozmiar.width(), h = rozmiar.height();
    const double f = std::clamp(std::min(w, h) / 60, 8.0, 30.0);
    u.textHeight = f;
    const double m = f;
    const double lewy = f * 1.6;    // y labels
    const double dolny = f * 1.8;   // x labels
    const double prawy = f;         // the last x label, past the frame
    const double odstep = f * 1.4;  // frame to legend

    // The data's extent with a margin; a point or a line gets room of its own.
    double ex = xmax_ - xmin_, ey = ymax_ - ymin_;
    const double zapas = std::max({ex, ey, 2 * dane_.radius, 1.0}) * 0.03;
    ex = std::max(ex + 2 * zapas, 2 * std::max(dane_.radius, 1.0));
    ey = std::max(ey + 2 * zapas, 2 * std::max(dane_.radius, 1.0));
    if (ex < ey * 0.05) ex = ey * 0.05;
    if (ey < ex * 0.05) ey = ex * 0.05;
    u.sx = 0.5 * (xmin_ + xmax_);
    u.sy = 0.5 * (ymin_ + ymax_);
    if (!(w - 2 * m > 2) || !(h - 2 * m > 2)) return u;

    const TTytul tytul = Tytul(f, w - 2 * m);
    const double dostH = h - 2 * m - tytul.wysokosc - dolny;
    auto skalaDla = [&](double dw, double dh) {
        return dw >= 2 && dh >= 2 ? std::min(dw / ex, dh / ey) : 0.0;
    };

    // The legend goes beside the frame or under it, whichever leaves the larger map: a
    // survey wider than the picture's free space would otherwise leave bands above and
    // below the frame, a tall one bands at its sides.
    // Beside: the colour bar is about half the frame's height, which depends on the
    // legend's width; the second pass settles it.
    const double miejsceObok = h - 2 * m - tytul.wysokosc;
    double paskObok = 0, skalaObok = 0;
    QSizeF legObok;
    double rhObok = dostH;
    for (int k = 0; k < 2; ++k) {
        paskObok = std::max(f * 4, std::min(rhObok * 0.5, rhObok - f * 14));
        std::vector<TBlok> b = Bloki(f, false, paskObok, 1, f * 0.45);
        legObok = Rozmiesc(b, false, miejsceObok, f);
        const double zajete = legObok.isEmpty() ? prawy : odstep + legObok.width();
        skalaObok = skalaDla(w - 2 * m - lewy - zajete, dostH);
        rhObok = ey * skalaObok;
    }
    // Under: the colour bar lies across.
    const double miejscePod = w - 2 * m;
    const double paskPod = std::clamp(miejscePod * 0.3, f * 6, f * 16);
    std::vector<TBlok> b = Bloki(f, true, paskPod, 1, f * 0.45);
    const QSizeF legPod = Rozmiesc(b, true, miejscePod, f);
    const double skalaPod = skalaDla(w - 2 * m - lewy - prawy,
                                     dostH - (legPod.isEmpty() ? 0 : odstep + legPod.height()));

    // Beside is the usual place; under only for a clearly larger map.
    const bool pod = skalaPod > skalaObok * 1.05;
    const double scale = pod ? skalaPod : skalaObok;
    if (!(scale > 0) || !std::isfinite(scale)) return u;
    const QSizeF leg = pod ? legPod : legObok;
    u.scale = scale;
    const double rw = ex * scale, rh = ey * scale;

    // The title, the frame with its labels and the legend are centred together.
    double szer = 0, wys = 0;
    if (pod) {
        szer = std::max(lewy + rw + prawy, leg.width());
        wys = tytul.wysokosc + rh + dolny + (leg.isEmpty() ? 0 : odstep + leg.height());
    } else {
        szer = lewy + rw + (leg.isEmpty() ? prawy : odstep + leg.width());
        wys = tytul.wysokosc + std::max(rh + dolny, leg.height());
    }
    const double x0 = m + std::max(0.0, (w - 2 * m - szer) / 2);
    const double y0 = m + std::max(0.0, (h - 2 * m - wys) / 2);
    u.frame = QRectF(x0 + lewy, y0 + tytul.wysokosc, rw, rh);
    u.titleAt = QPointF(std::max(m, std::min(x0, w - m - tytul.szerokosc)), y0);
    u.legendBelow = pod;
    u.legendRoom = pod ? miejscePod : miejsceObok;
    u.legend = pod ? QRectF(std::max(m, std::min(x0, w - m - leg.width())),
                            u.frame.bottom() + dolny + odstep, leg.width(), leg.height())
                   : QRectF(u.frame.right() + odstep, u.frame.top(), leg.width(), leg.height());

    const std::size_t ile = std::max<std::size_t>(dane_.stations.size(), 1);
    const double gestosc = std::sqrt(rw * rh / static_cast<double>(ile));
    u.dotRadius = std::clamp(std::min(std::min(rw, rh) * 0.011, gestosc * 0.22), 2.5, 12.0);

    for (const TBlok& blok : Legenda(u, pod ? paskPod : paskObok)) {
        if (!blok.colourBar.isEmpty())
            u.colourBar = blok.colourBar.translated(blok.rog + blok.poczatek);
    }
    return u;
}

CorrectionMap::TTytul CorrectionMap::Tytul(double f, double szerokosc) const {
    TTytul t;
    const double szer = std::max(szerokosc, 1.0);
    const QFont gruba = Czcionka(f * 1.4, true);
    const QFontMetricsF mg(gruba);
    t.napisy.push_back(
        {mg.elidedText(QStringLiteral("Mapa poprawek topograficznych"), Qt::ElideRight, szer),
         {0, mg.ascent()},
         gruba,
         QColor(30, 30, 30)});
    double y = mg.ascent() + mg.descent() + f * 0.2;

    QStringList czesci;
    if (!dane_.name.isEmpty()) czesci << dane_.name;
    czesci << Stacje(static_cast<int>(dane_.stations.size()));
    if (dane_.radius > 0) {
        czesci << QStringLiteral("promień sczytywania %1 m")
                      .arg(Polski().toString(dane_.radius, 'g', 6));
    }
    if (!dane_.corrections.empty() && std::isfinite(minPoprawka_)) {
        const int d = std::max(3, Decimals((maxPoprawka_ - minPoprawka_) / 100));
        czesci << QStringLiteral("poprawki %1 – %2 mGal")
                      .arg(Liczba(minPoprawka_, d), Liczba(maxPoprawka_, d));
    }
    // Broken between its parts on a narrow picture rather than cut.
    const QFont czc = Czcionka(f * 0.9);
    const QFontMetricsF mc(czc);
    const QString przerwa = QStringLiteral("  ·  ");
    QStringList linie;
    QString linia;
    for (const QString& cz : czesci) {
        const QString dluzsza = linia.isEmpty() ? cz : linia + przerwa + cz;
        if (!linia.isEmpty() && mc.horizontalAdvance(dluzsza) > szer) {
            linie << linia;
            linia = cz;
        } else {
            linia = dluzsza;
        }
    }
    if (!linia.isEmpty()) linie << linia;
    for (const QString& l : linie) {
        t.napisy.push_back({mc.elidedText(l, Qt::ElideRight, szer),
                            {0, y + mc.ascent()},
                            czc,
                            QColor(90, 90, 90)});
        y += mc.lineSpacing();
    }
    t.wysokosc = y + f * 0.7;
    for (const Napis& n : t.napisy)
        t.szerokosc = std::max(t.szerokosc, n.Prostokat().right());
    return t;
}

void CorrectionMap::RysujWspolrzedne(QPainter& p, const Layout& u) const {
    const QRectF& r = u.frame;
    const double f = u.textHeight;
    const QFont czc = Czcionka(f * 0.68);
    const QFontMetricsF fm(czc);
    p.setFont(czc);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPointF lg = u.World(r.topLeft()), pd = u.World(r.bottomRight());
    const double tik = f * 0.35;

    auto etykieta = [](double v, double krok) {
        return Polski().toString(v, 'f', Decimals(krok) > 0 ? Decimals(krok) : 0);
    };
    const auto xs = Ticks(lg.x(), pd.x(), std::max(2, static_cast<int>(r.width() / (f * 9))));
    const double kx = xs.size() > 1 ? xs[1] - xs[0] : 1;
    for (double x : xs) {
        const double px = u.Pixel(x, 0).x();
        if (px < r.left() + 1 || px > r.right() - 1) continue;
        p.setPen(QColor(90, 90, 90));
        p.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + tik));
        const QString t = etykieta(x, kx);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QPointF(px - fm.horizontalAdvance(t) / 2, r.bottom() + tik + fm.ascent() + 1),
                   t);
    }
    const auto ys = Ticks(pd.y(), lg.y(), std::max(2, static_cast<int>(r.height() / (f * 9))));
    const double ky = ys.size() > 1 ? ys[1] - ys[0] : 1;
    for (double y : ys) {
        const double py = u.Pixel(0, y).y();
        if (py < r.top() + 1 || py > r.bottom() - 1) continue;
        p.setPen(QColor(90, 90, 90));
        p.drawLine(QPointF(r.left() - tik, py), QPointF(r.left(), py));
        const QString t = etykieta(y, ky);
        p.save();
        p.translate(r.left() - tik - fm.descent() - 2, py + fm.horizontalAdvance(t) / 2);
        p.rotate(-90);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QPointF(0, 0), t);
        p.restore();
    }
}

}  // namespace kestrum
