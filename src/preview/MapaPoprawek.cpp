/*
 * Turns a finished run into a drawn map of topographic corrections. DaneMapy copies the run's
 * terrain vertices, in-range triangles, stations and corrections into TDaneMapy. The TMapaPoprawek
 * constructor reads that data once and fixes everything the painting needs: the extent, the height
 * range, the contour interval, and a robust colour range with outliers flagged in odstajace_.
 * Rysuj asks Uklad for a layout for the page size, then paints in order: title, hillshaded terrain
 * with contours, stations (both clipped to the frame), coordinate ticks, and the legend. Obraz
 * paints into an image, and StacjaPod uses the same TUklad to find the station under a pixel.
 */
#include "preview/MapaPoprawek.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "app/Obliczenia.h"

namespace kestrum {

namespace {

// A colour stop: position t in [0, 1] and 0–255 components. Rampa needs each table's stops in
// increasing t.
struct Przystanek {
    double t;
    int r, g, b;
};

// Yellow to dark red: small corrections recede, large ones stand out.
constexpr std::array<Przystanek, 8> kSekwencyjna{{{0.0, 255, 243, 176},
                                                  {0.15, 254, 217, 118},
                                                  {0.3, 254, 178, 76},
                                                  {0.45, 253, 141, 60},
                                                  {0.6, 252, 78, 42},
                                                  {0.75, 227, 26, 28},
                                                  {0.88, 189, 0, 38},
                                                  {1.0, 128, 0, 38}}};
// Blue through white to red, white at zero.
constexpr std::array<Przystanek, 9> kRozbiezna{{{0.0, 33, 102, 172},
                                                {0.125, 67, 147, 195},
                                                {0.25, 146, 197, 222},
                                                {0.375, 209, 229, 240},
                                                {0.5, 247, 247, 247},
                                                {0.625, 253, 219, 199},
                                                {0.75, 244, 165, 130},
                                                {0.875, 214, 96, 77},
                                                {1.0, 178, 24, 43}}};
// Muted height tints, lowland green to pale rock; the dots must stay the loudest colour.
constexpr std::array<Przystanek, 6> kTeren{{{0.0, 183, 209, 170},
                                            {0.22, 214, 226, 180},
                                            {0.45, 238, 232, 194},
                                            {0.7, 228, 208, 172},
                                            {0.88, 214, 196, 178},
                                            {1.0, 240, 237, 232}}};

// Linear colour between the two stops around t. For kSekwencyjna at t = 0.2 the loop stops at i =
// 2 (0.3 ≥ 0.2), so u = (0.2 − 0.15) / 0.15 ≈ 0.333 and the result is (254, 204, 104). Below the
// first stop or above the last, the end colour is used.
template <std::size_t N>
QColor Rampa(const std::array<Przystanek, N>& r, double t) {
    // A NaN fails every comparison, so written this way it lands on 0 along with negatives.
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    // Starting at 1 keeps a valid r[i - 1]. The loop stops at the last stop, so t = 1 mixes the
    // last pair with u = 1.
    std::size_t i = 1;
    while (i + 1 < N && r[i].t < t)
        ++i;
    const Przystanek& a = r[i - 1];
    const Przystanek& b = r[i];
    // Two stops at the same t would divide by zero; the lower stop is taken then.
    const double u = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
    auto mix = [u](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * u)); };
    return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

// Quantile of sorted values, linear between order statistics.
double Kwantyl(const std::vector<double>& s, double q) {
    // Expects s sorted and non-empty; the constructor calls it only with five or more values. For
    // s = {1, 2, 3, 4, 20} and q = 0.25, h = 1, so the result is s[1] = 2. With q = 0.3, h = 1.2
    // and the result is 2 + 0.2 × (3 − 2) = 2.2.
    const double h = (static_cast<double>(s.size()) - 1) * q;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, s.size() - 1);
    return s[lo] + (h - static_cast<double>(lo)) * (s[hi] - s[lo]);
}

// Pixel size rounded, and never below 1 so that a tiny layout still yields a valid font.
QFont Czcionka(double px, bool gruba = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    f.setBold(gruba);
    return f;
}

// Built once on first use; C++ guarantees the static is initialised once even when threads race.
// Polish formatting gives a decimal comma.
const QLocale& Polski() {
    static const QLocale l(QLocale::Polish, QLocale::Poland);
    return l;
}

QString Liczba(double v, int miejsca) {
    // −0.0 compares equal to 0, so assigning 0 replaces it with +0 before formatting.
    if (v == 0) v = 0;  // no "-0"
    return Polski().toString(v, 'f', miejsca);
}

// Polish plural for the count: 1 gives "stacja"; endings 2–4, except 12–14, give "stacje" (22 →
// stacje, 12 → stacji); everything else, 0 included, gives "stacji".
QString Stacje(int n) {
    const int j = n % 10, d = n % 100;
    const char* slowo = n == 1                                        ? "stacja"
                        : (j >= 2 && j <= 4 && !(d >= 12 && d <= 14)) ? "stacje"
                                                                      : "stacji";
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(slowo));
}

// Text with a light halo, readable on any terrain colour.
void TekstZObwodka(QPainter& p, QPointF pos, const QString& t, const QFont& f, const QColor& kolor,
                   double obwodka) {
    QPainterPath sciezka;
    sciezka.addText(pos, f, t);
    // The wide translucent white stroke goes down first, and the fill then covers its inner half,
    // so only the halo shows around the glyphs.
    p.strokePath(sciezka, QPen(QColor(255, 255, 255, 220), obwodka, Qt::SolidLine, Qt::RoundCap,
                               Qt::RoundJoin));
    p.fillPath(sciezka, kolor);
}

// Round length of about `cel`: 1, 2 or 5 x 10^k.
double OkraglaDlugosc(double cel) {
    // Returns 0 for non-positive or non-finite input; callers treat 0 as "nothing to draw".
    if (!(cel > 0) || !std::isfinite(cel)) return 0;
    // Takes the largest of 5, 2, 1 × 10^floor(log10 cel) that does not exceed cel. For cel = 370:
    // potega = 100, 500 is too long, so 200 is returned.
    const double potega = std::pow(10.0, std::floor(std::log10(cel)));
    for (double m : {5.0, 2.0, 1.0}) {
        if (m * potega <= cel) return m * potega;
    }
    return potega;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// With elevation 45°, the light vector computed in RysujTeren is (−0.5, 0.5, 0.707): it points to
// −x, +y, the upper left of the map.
constexpr double kAzymutSwiatla = 315;  // degrees clockwise from +y
constexpr double kWysokoscSwiatla = 45;

}  // namespace

// Copies the run's data, dropping each triangle that has any index outside [0, nv). Every later
// dane_.teren[t[k]] lookup relies on this. Corrections are cut to the station count but may stay
// shorter than it.
TDaneMapy DaneMapy(const TObliczenia& run, const QString& nazwa) {
    TDaneMapy d;
    d.nazwa = nazwa;
    d.promien = run.Promien;
    const int nv = run.ListaPunktowTeren.Count();
    d.teren.reserve(static_cast<std::size_t>(nv));
    for (int i = 0; i < nv; ++i)
        d.teren.push_back(run.ListaPunktowTeren[i]);
    d.trojkaty.reserve(static_cast<std::size_t>(run.ListaTrojkatow.Count()));
    for (int i = 0; i < run.ListaTrojkatow.Count(); ++i) {
        const Tmatrix3int& t = run.ListaTrojkatow[i];
        if (std::all_of(t.begin(), t.end(), [nv](std::int32_t k) { return k >= 0 && k < nv; })) {
            d.trojkaty.push_back(t);
        }
    }
    for (int i = 0; i < run.ListaPunktow.Count(); ++i)
        d.stacje.push_back(run.ListaPunktow[i]);
    d.poprawki = run.Poprawki;
    if (d.poprawki.size() > d.stacje.size()) d.poprawki.resize(d.stacje.size());
    return d;
}

// Derives every range the painters read; the drawing methods are const and only read these fields.
TMapaPoprawek::TMapaPoprawek(TDaneMapy dane) : dane_(std::move(dane)) {
    // Extent over terrain and stations; non-finite points are not drawn and do not count.
    bool jest = false;
    // The first finite point sets all four bounds; only later points widen them. Non-finite
    // coordinates leave the extent untouched.
    auto obejmij = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!jest) {
            xmin_ = xmax_ = x;
            ymin_ = ymax_ = y;
            jest = true;
            return;
        }
        xmin_ = std::min(xmin_, x);
        xmax_ = std::max(xmax_, x);
        ymin_ = std::min(ymin_, y);
        ymax_ = std::max(ymax_, y);
    };
    bool jestZ = false;
    for (const TTripleDouble& v : dane_.teren) {
        obejmij(v.x, v.y);
        // The height range counts only finite z, so one NaN vertex cannot spoil the tints.
        if (!std::isfinite(v.z)) continue;
        zmin_ = jestZ ? std::min(zmin_, v.z) : v.z;
        zmax_ = jestZ ? std::max(zmax_, v.z) : v.z;
        jestZ = true;
    }
    for (const TDanePunktu& s : dane_.stacje)
        obejmij(s.x, s.y);

    // The contour interval is a round length near a tenth of the relief. For heights 120 to 470 m,
    // cel = 35 gives 20 m.
    if (zmax_ > zmin_) {
        warstwice_ = OkraglaDlugosc((zmax_ - zmin_) / 10);
        if ((zmax_ - zmin_) / warstwice_ > 60) warstwice_ = 0;
    }

    // Robust scale: quartiles of the finite corrections and Tukey's far fences.
    const std::size_t n = std::min(dane_.poprawki.size(), dane_.stacje.size());
    // Sized by station count, so Odstajaca and RysujLegende may index it for any station.
    odstajace_.assign(dane_.stacje.size(), false);
    std::vector<double> wartosci;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isfinite(dane_.poprawki[i])) wartosci.push_back(dane_.poprawki[i]);
    }
    std::sort(wartosci.begin(), wartosci.end());
    // With no finite correction, dol_, gora_ and dwustronna_ keep their initial values and no
    // station is an outlier.
    if (wartosci.empty()) return;
    minPoprawka_ = wartosci.front();
    maxPoprawka_ = wartosci.back();
    double lo = -kInf, hi = kInf;
    // Fences only with five or more values; with fewer, lo and hi stay infinite and nothing is an
    // outlier. For {1, 2, 3, 4, 20}: q1 = 2, q3 = 4, fences −4 and 10, so 20 is an outlier and the
    // colour range is 1..4.
    if (wartosci.size() >= 5) {
        const double q1 = Kwantyl(wartosci, 0.25), q3 = Kwantyl(wartosci, 0.75);
        lo = q1 - 3 * (q3 - q1);
        hi = q3 + 3 * (q3 - q1);
    }
    dol_ = kInf;
    gora_ = -kInf;
    // dol_ and gora_ span only the values inside the fences, so one wild value cannot wash out the
    // colours of the rest.
    for (std::size_t i = 0; i < n; ++i) {
        const double v = dane_.poprawki[i];
        if (!std::isfinite(v)) continue;
        if (v < lo || v > hi) {
            odstajace_[i] = true;
        } else {
            dol_ = std::min(dol_, v);
            gora_ = std::max(gora_, v);
        }
    }
    // If at most one distinct value remains, the band is widened to ±10 % of it, at least ±0.001.
    // For v = 5 the range becomes 4.5..5.5.
    if (!(gora_ > dol_)) {
        // One value (or all equal): a narrow band around it, so it takes the middle colour.
        const double v = std::isfinite(dol_) ? dol_ : wartosci[wartosci.size() / 2];
        const double d = std::max(std::abs(v) * 0.1, 1e-3);
        dol_ = v - d;
        gora_ = v + d;
    }
    // The diverging blue–white–red ramp is used only when the kept range straddles zero; otherwise
    // the sequential ramp is used.
    dwustronna_ = dol_ < 0 && gora_ > 0;
}

// True only for an index inside both the corrections and the stations whose correction is finite.
bool TMapaPoprawek::MaPoprawke(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < dane_.poprawki.size() &&
           static_cast<std::size_t>(i) < dane_.stacje.size() &&
           std::isfinite(dane_.poprawki[static_cast<std::size_t>(i)]);
}

bool TMapaPoprawek::Odstajaca(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < odstajace_.size() &&
           odstajace_[static_cast<std::size_t>(i)];
}

// Counts every outlier flag; flags exist only for finite corrections outside the fences.
int TMapaPoprawek::LiczbaOdstajacych() const {
    return static_cast<int>(std::count(odstajace_.begin(), odstajace_.end(), true));
}

// The diverging ramp maps dol_..0 onto 0..0.5 and 0..gora_ onto 0.5..1, so zero stays white on a
// lopsided range. With dol_ = −2 and gora_ = 8, v = −1 gives t = 0.25 and v = 4 gives t = 0.75.
// Values beyond the range, such as outliers, get Rampa's end colours.
QColor TMapaPoprawek::KolorPoprawki(double v) const {
    if (dwustronna_) {
        const double t = v < 0 ? 0.5 * (1 - v / dol_) : 0.5 + 0.5 * v / gora_;
        return Rampa(kRozbiezna, t);
    }
    return Rampa(kSekwencyjna, (v - dol_) / (gora_ - dol_));
}

QColor TMapaPoprawek::KolorWysokosci(double z) const {
    // Flat or heightless terrain gets the middle tint, with no division by a zero range.
    if (!(zmax_ > zmin_)) return Rampa(kTeren, 0.5);
    return Rampa(kTeren, (z - zmin_) / (zmax_ - zmin_));
}

QColor TMapaPoprawek::Tlo() {
    return QColor(255, 255, 255);
}
QColor TMapaPoprawek::TloMapy() {
    return QColor(246, 246, 242);
}
QColor TMapaPoprawek::KolorPierscienia() {
    return QColor(0, 102, 255);
}

// World (sx, sy) sits at the frame's centre. Pixel y grows downward, so world y is subtracted.
// Swiat below is the exact inverse.
QPointF TMapaPoprawek::TUklad::Piksel(double x, double y) const {
    const QPointF c = ramka.center();
    return {c.x() + (x - sx) * skala, c.y() - (y - sy) * skala};
}

QPointF TMapaPoprawek::TUklad::Swiat(QPointF piksel) const {
    const QPointF c = ramka.center();
    return {sx + (piksel.x() - c.x()) / skala, sy - (piksel.y() - c.y()) / skala};
}

// The font size f is the shorter side / 60, clamped to 8..30 px, and serves as the margin too. For
// 1200 × 900: f = 15, header 58.5, y labels 24, x labels 27, panel 165.
TMapaPoprawek::TUklad TMapaPoprawek::Uklad(QSizeF rozmiar) const {
    TUklad u;
    const double w = rozmiar.width(), h = rozmiar.height();
    const double f = std::clamp(std::min(w, h) / 60, 8.0, 30.0);
    u.czcionka = f;
    const double m = f;
    const bool pasek = !dane_.poprawki.empty() && !dane_.stacje.empty();

    const double gora = m + f * 1.4 + f * 1.5;  // title and subtitle
    const double lewy = f * 1.6;                // y labels
    const double dolny = f * 1.8;               // x labels
    const double panel = std::min(f * 11, w * 0.4);

    // The data's extent with a margin; a point or a line gets room of its own.
    double ex = xmax_ - xmin_, ey = ymax_ - ymin_;
    // A 3 % margin on the largest of the extents, twice the radius, and 1. Each side is then at
    // least 2 × max(promien, 1), and neither side may fall below 1/20 of the other, so a line of
    // stations still gets a usable frame.
    const double zapas = std::max({ex, ey, 2 * dane_.promien, 1.0}) * 0.03;
    ex = std::max(ex + 2 * zapas, 2 * std::max(dane_.promien, 1.0));
    ey = std::max(ey + 2 * zapas, 2 * std::max(dane_.promien, 1.0));
    if (ex < ey * 0.05) ex = ey * 0.05;
    if (ey < ex * 0.05) ey = ex * 0.05;
    u.sx = 0.5 * (xmin_ + xmax_);
    u.sy = 0.5 * (ymin_ + ymax_);

    // For 1200 × 900 with data 10 000 × 5 000 m (ex 10 600, ey 5 600): dostW = 981, dostH = 799.5,
    // skala ≈ 0.0925 px/m, and the frame is 981 × 518 px.
    const double dostW = w - 2 * m - lewy - panel;
    const double dostH = h - gora - dolny - m;
    // Too little room: the empty frame tells Rysuj to paint only the background.
    if (dostW < 2 || dostH < 2) {
        u.ramka = QRectF();
        u.skala = 1;
        return u;
    }
    u.skala = std::min(dostW / ex, dostH / ey);
    const double rw = ex * u.skala, rh = ey * u.skala;
    // The frame and the panel beside it are centred together.
    const double grupa = lewy + rw + panel;
    // The y-label column, the frame and the panel are centred as one group; surplus height is
    // split above and below the frame.
    const double x0 = m + std::max(0.0, (w - 2 * m - grupa) / 2) + lewy;
    const double y0 = gora + std::max(0.0, (dostH - rh) / 2);
    u.ramka = QRectF(x0, y0, rw, rh);

    if (pasek) {
        const double bx = u.ramka.right() + f * 1.6;
        const double by = u.ramka.top() + f * 3.2;
        // The bar is half the frame's height, less when the frame leaves under 12 f below it, but
        // never under 4 f.
        const double bh = std::max(f * 4, std::min(rh * 0.5, rh - f * 12));
        u.pasek = QRectF(bx, by, std::max(f * 1.1, 8.0), bh);
    }

    const std::size_t ile = std::max<std::size_t>(dane_.stacje.size(), 1);
    // The mean spacing if the stations were spread evenly over the frame. With 100 stations on 981
    // × 518 px it is about 71 px.
    const double gestosc = std::sqrt(rw * rh / static_cast<double>(ile));
    // The dot radius is the smaller of 22 % of that spacing and 1.1 % of the frame's shorter side,
    // clamped to 2.5..12 px. In the example, 518 × 0.011 ≈ 5.7 px wins.
    u.kropka = std::clamp(std::min(std::min(rw, rh) * 0.011, gestosc * 0.22), 2.5, 12.0);
    return u;
}

int TMapaPoprawek::Miejsca(double krok) {
    if (!(krok > 0) || !std::isfinite(krok)) return 0;
    const int m = static_cast<int>(std::ceil(-std::log10(krok) - 1e-9));
    return std::clamp(m, 0, 12);
}

// Ticks at multiples of a round step (1, 2, 5 or 10 × 10^k) near (doo − od) / ile, inside [od,
// doo] up to a tiny tolerance. For 3.2..47 with ile = 4, the raw step 10.95 rounds to 10, giving
// 10, 20, 30, 40. Equal ends give a single tick; non-finite ends give none.
std::vector<double> TMapaPoprawek::Podzialka(double od, double doo, int ile) {
    std::vector<double> t;
    if (!std::isfinite(od) || !std::isfinite(doo)) return t;
    if (od > doo) std::swap(od, doo);
    if (!(doo > od)) {
        t.push_back(od);
        return t;
    }
    ile = std::max(ile, 1);
    double krok = (doo - od) / ile;
    const double potega = std::pow(10.0, std::floor(std::log10(krok)));
    double m = krok / potega;
    m = m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10;
    krok = m * potega;
    const double eps = krok * 1e-9;
    const double pierwszy = std::ceil((od - eps) / krok);
    for (double k = pierwszy;; ++k) {
        double v = k * krok;
        if (v > doo + eps) break;
        // Cancels the rounding residue and −0 at the zero tick, so it prints as "0".
        if (std::abs(v) < eps) v = 0;
        t.push_back(v);
        // Stops at 1001 ticks whatever the inputs.
        if (t.size() > 1000) break;
    }
    return t;
}

void TMapaPoprawek::RysujTytul(QPainter& p, const TUklad& u) const {
    const double f = u.czcionka;
    // The title starts where the y-label column starts (frame.left − lewy).
    const double x = u.ramka.isEmpty() ? f : u.ramka.left() - f * 1.6;
    p.setPen(QColor(30, 30, 30));
    p.setFont(Czcionka(f * 1.4, true));
    p.drawText(QPointF(x, f + f * 1.4 * 0.8), QStringLiteral("Mapa poprawek topograficznych"));

    QStringList czesci;
    if (!dane_.nazwa.isEmpty()) czesci << dane_.nazwa;
    czesci << Stacje(static_cast<int>(dane_.stacje.size()));
    if (dane_.promien > 0) {
        czesci << QStringLiteral("promień sczytywania %1 m")
                      .arg(Polski().toString(dane_.promien, 'g', 6));
    }
    if (!dane_.poprawki.empty() && std::isfinite(minPoprawka_)) {
        // At least three decimals, more when the correction span / 100 needs them. A span of 0.05
        // mGal gives four.
        const int d = std::max(3, Miejsca((maxPoprawka_ - minPoprawka_) / 100));
        czesci << QStringLiteral("poprawki %1 – %2 mGal")
                      .arg(Liczba(minPoprawka_, d), Liczba(maxPoprawka_, d));
    }
    p.setPen(QColor(90, 90, 90));
    p.setFont(Czcionka(f * 0.9));
    p.drawText(QPointF(x, f + f * 1.4 + f * 1.2), czesci.join(QStringLiteral("  ·  ")));
}

void TMapaPoprawek::RysujTeren(QPainter& p, const TUklad& u) const {
    const double rad = std::numbers::pi / 180;
    const double cosW = std::cos(kWysokoscSwiatla * rad), sinW = std::sin(kWysokoscSwiatla * rad);
    const double lx = std::sin(kAzymutSwiatla * rad) * cosW;
    const double ly = std::cos(kAzymutSwiatla * rad) * cosW;
    const double lz = sinW;

    // Hillshade from vertex normals (area-weighted sums over the triangles around a
    // vertex), so that the light runs smoothly over the facets of a gridded terrain.
    const std::size_t nv = dane_.teren.size();
    // Unnormalised normals are summed per vertex. The cross product's length is twice the
    // triangle's area, so larger facets weigh more.
    std::vector<std::array<double, 3>> normalne(nv, {0.0, 0.0, 0.0});
    for (const Tmatrix3int& t : dane_.trojkaty) {
        const TTripleDouble& a = dane_.teren[static_cast<std::size_t>(t[0])];
        const TTripleDouble& b = dane_.teren[static_cast<std::size_t>(t[1])];
        const TTripleDouble& c = dane_.teren[static_cast<std::size_t>(t[2])];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        std::array<double, 3> n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) continue;
        // Turned to face up, so a triangle's winding order does not flip its shading.
        if (n[2] < 0) n = {-n[0], -n[1], -n[2]};
        for (std::int32_t k : t) {
            auto& s = normalne[static_cast<std::size_t>(k)];
            s[0] += n[0];
            s[1] += n[1];
            s[2] += n[2];
        }
    }
    // Light relative to flat ground: 1 on level ground, which keeps its tint exactly.
    std::vector<double> swiatlo(nv, 1.0);
    for (std::size_t i = 0; i < nv; ++i) {
        const auto& n = normalne[i];
        const double dl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (dl > 0 && std::isfinite(dl)) {
            // cos of the angle to the light, divided by lz, so level ground gives exactly 1. Full
            // facing gives 1/lz ≈ 1.414, and slopes facing away fall to 0. Vertices outside every
            // triangle keep 1.
            swiatlo[i] = std::max(0.0, (n[0] * lx + n[1] * ly + n[2] * lz) / dl) / lz;
        }
    }

    // Filled without antialiasing: neighbours share their edges and no seams show.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (const Tmatrix3int& t : dane_.trojkaty) {
        const auto i0 = static_cast<std::size_t>(t[0]), i1 = static_cast<std::size_t>(t[1]),
                   i2 = static_cast<std::size_t>(t[2]);
        const TTripleDouble& a = dane_.teren[i0];
        const TTripleDouble& b = dane_.teren[i1];
        const TTripleDouble& c = dane_.teren[i2];
        const double zs = (a.z + b.z + c.z) / 3;
        if (!std::isfinite(zs)) continue;
        QColor kolor = KolorWysokosci(zs);
        const double cien = (swiatlo[i0] + swiatlo[i1] + swiatlo[i2]) / 3;
        // Darkens by up to 45 % at cien 0: cien = 0.6 scales by 0.82. Brightens toward white by up
        // to half at full facing: cien = 1.2 gives k ≈ 0.24.
        if (std::abs(cien - 1) < 1e-9) {
            // level ground keeps its tint
        } else if (cien < 1) {
            const double k = 1 - 0.45 * (1 - cien);
            kolor.setRgbF(static_cast<float>(kolor.redF() * k),
                          static_cast<float>(kolor.greenF() * k),
                          static_cast<float>(kolor.blueF() * k));
        } else if (cien > 1) {
            const double k = std::min(1.0, 0.5 * (cien - 1) / (1 / lz - 1));
            kolor.setRgbF(static_cast<float>(kolor.redF() + (1 - kolor.redF()) * k),
                          static_cast<float>(kolor.greenF() + (1 - kolor.greenF()) * k),
                          static_cast<float>(kolor.blueF() + (1 - kolor.blueF()) * k));
        }
        p.setBrush(kolor);
        const QPointF naroza[3] = {u.Piksel(a.x, a.y), u.Piksel(b.x, b.y), u.Piksel(c.x, c.y)};
        p.drawConvexPolygon(naroza, 3);
    }

    if (!(warstwice_ > 0)) return;
    // Contours: where each level crosses each triangle; every fifth level is heavier.
    QVector<QLineF> cienkie, grube;
    for (const Tmatrix3int& t : dane_.trojkaty) {
        const TTripleDouble* v[3] = {&dane_.teren[static_cast<std::size_t>(t[0])],
                                     &dane_.teren[static_cast<std::size_t>(t[1])],
                                     &dane_.teren[static_cast<std::size_t>(t[2])]};
        const double lo = std::min({v[0]->z, v[1]->z, v[2]->z});
        const double hi = std::max({v[0]->z, v[1]->z, v[2]->z});
        // Flat or NaN triangles have no crossings to draw.
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) continue;
        // Levels are the multiples of the interval between the triangle's lowest and highest
        // vertex.
        for (double k = std::ceil(lo / warstwice_); k * warstwice_ <= hi; ++k) {
            const double poziom = k * warstwice_;
            QPointF pkt[2];
            int ile = 0;
            for (int e = 0; e < 3 && ile < 2; ++e) {
                const TTripleDouble& p1 = *v[e];
                const TTripleDouble& p2 = *v[(e + 1) % 3];
                // Side is decided by ≥, so a vertex exactly on a level counts as above it. Each
                // level then crosses exactly two edges or none.
                if ((p1.z >= poziom) == (p2.z >= poziom)) continue;
                const double s = (poziom - p1.z) / (p2.z - p1.z);
                pkt[ile++] = u.Piksel(p1.x + s * (p2.x - p1.x), p1.y + s * (p2.y - p1.y));
            }
            if (ile < 2) continue;
            // Heavier every fifth multiple: with a 20 m interval, at 0, 100, 200 m and so on,
            // negatives included through abs.
            const bool glowna = std::fmod(std::abs(k), 5.0) == 0;
            (glowna ? grube : cienkie).push_back(QLineF(pkt[0], pkt[1]));
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const double sz = std::max(0.6, u.czcionka * 0.045);
    p.setPen(QPen(QColor(120, 90, 60, 90), sz, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(cienkie);
    p.setPen(QPen(QColor(120, 90, 60, 150), sz * 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(grube);
}

void TMapaPoprawek::RysujStacje(QPainter& p, const TUklad& u) const {
    const double r = u.kropka;
    const int n = static_cast<int>(dane_.stacje.size());
    // Larger corrections on top; outliers over everything.
    std::vector<int> kolejnosc;
    for (int i = 0; i < n; ++i) {
        const TDanePunktu& s = dane_.stacje[static_cast<std::size_t>(i)];
        if (std::isfinite(s.x) && std::isfinite(s.y)) kolejnosc.push_back(i);
    }
    // The painting rank: no correction first (−inf); then by size, |v| on the diverging ramp or
    // the distance above dol_ on the sequential one; outliers last (+inf). Later dots paint over
    // earlier ones.
    auto ranga = [this](int i) {
        if (!MaPoprawke(i)) return -kInf;
        const double v = dane_.poprawki[static_cast<std::size_t>(i)];
        return Odstajaca(i) ? kInf : std::abs(dwustronna_ ? v : v - dol_);
    };
    // stable_sort keeps station order among equal ranks, so the picture does not change from run
    // to run.
    std::stable_sort(kolejnosc.begin(), kolejnosc.end(),
                     [&](int a, int b) { return ranga(a) < ranga(b); });

    p.setRenderHint(QPainter::Antialiasing, true);
    const QPen obrys(QColor(40, 40, 40), std::max(1.0, r * 0.18));
    for (int i : kolejnosc) {
        const TDanePunktu& s = dane_.stacje[static_cast<std::size_t>(i)];
        const QPointF c = u.Piksel(s.x, s.y);
        if (Odstajaca(i)) {
            p.setBrush(Qt::NoBrush);
            // A wider white ring under the blue one keeps the ring visible on any terrain or
            // neighbouring dot.
            p.setPen(QPen(Qt::white, r * 0.75));
            p.drawEllipse(c, r * 1.9, r * 1.9);
            p.setPen(QPen(KolorPierscienia(), r * 0.45));
            p.drawEllipse(c, r * 1.9, r * 1.9);
        }
        if (MaPoprawke(i)) {
            p.setPen(obrys);
            p.setBrush(KolorPoprawki(dane_.poprawki[static_cast<std::size_t>(i)]));
        } else {
            p.setPen(QPen(QColor(110, 110, 110), std::max(1.0, r * 0.25)));
            p.setBrush(QColor(255, 255, 255, 200));
        }
        p.drawEllipse(c, r, r);
    }

    // Numbers when they fit; an outlier's number always.
    const bool wszystkie = n <= 60;
    const QFont zwykla = Czcionka(u.czcionka * 0.72);
    const QFont gruba = Czcionka(u.czcionka * 0.78, true);
    for (int i : kolejnosc) {
        const bool odst = Odstajaca(i);
        if (!wszystkie && !odst) continue;
        const TDanePunktu& s = dane_.stacje[static_cast<std::size_t>(i)];
        const QPointF c = u.Piksel(s.x, s.y);
        // Labels sit up and to the right, clear of the dot, or of the ring around an outlier.
        const double d = odst ? r * 2.1 : r * 1.1;
        TekstZObwodka(
            p, c + QPointF(d * 0.8, -d * 0.8), QString::number(s.nr), odst ? gruba : zwykla,
            odst ? KolorPierscienia().darker(140) : QColor(40, 40, 40), u.czcionka * 0.28);
    }
}

void TMapaPoprawek::RysujWspolrzedne(QPainter& p, const TUklad& u) const {
    const QRectF& r = u.ramka;
    const double f = u.czcionka;
    const QFont czc = Czcionka(f * 0.68);
    const QFontMetricsF fm(czc);
    p.setFont(czc);
    p.setRenderHint(QPainter::Antialiasing, false);
    // World coordinates of the frame's corners; top-left holds the largest y.
    const QPointF lg = u.Swiat(r.topLeft()), pd = u.Swiat(r.bottomRight());
    const double tik = f * 0.35;

    auto etykieta = [](double v, double krok) {
        return Polski().toString(v, 'f', Miejsca(krok) > 0 ? Miejsca(krok) : 0);
    };
    // About one tick per nine font sizes, at least two asked for. The step of the first pair sets
    // the decimals of every label.
    const auto xs = Podzialka(lg.x(), pd.x(), std::max(2, static_cast<int>(r.width() / (f * 9))));
    const double kx = xs.size() > 1 ? xs[1] - xs[0] : 1;
    for (double x : xs) {
        const double px = u.Piksel(x, 0).x();
        // Ticks within a pixel of the frame's ends are dropped, so they do not sit on its border.
        if (px < r.left() + 1 || px > r.right() - 1) continue;
        p.setPen(QColor(90, 90, 90));
        p.drawLine(QPointF(px, r.bottom()), QPointF(px, r.bottom() + tik));
        const QString t = etykieta(x, kx);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QPointF(px - fm.horizontalAdvance(t) / 2, r.bottom() + tik + fm.ascent() + 1),
                   t);
    }
    const auto ys = Podzialka(pd.y(), lg.y(), std::max(2, static_cast<int>(r.height() / (f * 9))));
    const double ky = ys.size() > 1 ? ys[1] - ys[0] : 1;
    for (double y : ys) {
        const double py = u.Piksel(0, y).y();
        if (py < r.top() + 1 || py > r.bottom() - 1) continue;
        p.setPen(QColor(90, 90, 90));
        p.drawLine(QPointF(r.left() - tik, py), QPointF(r.left(), py));
        const QString t = etykieta(y, ky);
        p.save();
        // Rotated text runs along +x of the turned system, so the translate puts the label's
        // midpoint at the tick, just left of it.
        p.translate(r.left() - tik - fm.descent() - 2, py + fm.horizontalAdvance(t) / 2);
        p.rotate(-90);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QPointF(0, 0), t);
        p.restore();
    }
}

// The round length is the one nearest 8 f pixels. With skala 0.0925 and f = 15, that is 1297 m →
// 1000 m, a 92.5 px bar. It draws nothing under 2 f px. Returns the height it took below o.
double TMapaPoprawek::RysujPodzialkeLiniowa(QPainter& p, const TUklad& u, QPointF o) const {
    // A round length of at most the panel's width, in four alternating blocks.
    const double f = u.czcionka;
    const double dl = OkraglaDlugosc(f * 8 / u.skala);
    if (!(dl > 0)) return 0;
    const double px = dl * u.skala;
    if (px < f * 2) return 0;
    const QFont czc = Czcionka(f * 0.75);
    const QFontMetricsF fm(czc);
    const double wys = f * 0.4;
    const QString koniec = Polski().toString(dl, 'g', 6);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(40, 40, 40));
    p.setFont(czc);
    p.drawText(QPointF(o.x(), o.y()), QStringLiteral("Skala"));
    const double y0 = o.y() + f * 0.5;
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (int k = 0; k < 4; ++k) {
        p.setBrush(k % 2 == 0 ? QColor(40, 40, 40) : QColor(255, 255, 255));
        p.drawRect(QRectF(o.x() + px * k / 4, y0, px / 4, wys));
    }
    const double ty = y0 + wys + fm.ascent() + 2;
    p.drawText(QPointF(o.x(), ty), QStringLiteral("0"));
    const QString pol = Polski().toString(dl / 2, 'g', 6);
    p.drawText(QPointF(o.x() + px / 2 - fm.horizontalAdvance(pol) / 2, ty), pol);
    p.drawText(QPointF(o.x() + px - fm.horizontalAdvance(koniec) / 2, ty),
               koniec + QStringLiteral(" m"));
    return ty + fm.descent() - o.y();
}

// Flows downward from the frame's top, right of the frame: colour bar, symbols, height tints, and
// the scale bar last. Each part moves y.
void TMapaPoprawek::RysujLegende(QPainter& p, const TUklad& u) const {
    const double f = u.czcionka;
    const QFont opis = Czcionka(f * 0.75);
    const QFontMetricsF fm(opis);
    double x = u.ramka.right() + f * 1.6;
    double y = u.ramka.top();

    if (!u.pasek.isEmpty()) {
        const QRectF& b = u.pasek;
        p.setPen(QColor(30, 30, 30));
        p.setFont(Czcionka(f * 0.85, true));
        p.drawText(QPointF(b.left(), b.top() - f * 2.1), QStringLiteral("Poprawka [mGal]"));

        // One line per pixel row, in the very colours of the dots.
        p.setRenderHint(QPainter::Antialiasing, false);
        // One line per pixel row; the top row holds values near gora_, and row centres are sampled
        // by the half-row offset.
        const int wiersze = std::max(1, static_cast<int>(std::lround(b.height())));
        for (int i = 0; i < wiersze; ++i) {
            const double t = 1 - (i + 0.5) / wiersze;
            p.setPen(KolorPoprawki(dol_ + t * (gora_ - dol_)));
            const double yy = b.top() + i;
            p.drawLine(QPointF(b.left(), yy), QPointF(b.right() - 1, yy));
        }
        // Triangles past the ends when outliers lie beyond them.
        p.setRenderHint(QPainter::Antialiasing, true);
        bool ponad = false, ponizej = false;
        // Outliers lie outside the fences, so each is either above gora_ or below dol_.
        for (std::size_t i = 0; i < dane_.poprawki.size() && i < dane_.stacje.size(); ++i) {
            if (!odstajace_[i]) continue;
            (dane_.poprawki[i] > gora_ ? ponad : ponizej) = true;
        }
        // Triangle height is 0.9 of the bar's width, and the layout after the bar leaves room for
        // it.
        const double tw = b.width() * 0.9;
        // The outliers' extreme value beside each triangle.
        const int dokl = std::max(3, Miejsca((gora_ - dol_) / 100));
        p.setFont(opis);
        if (ponad) {
            const QPointF tr[3] = {b.topLeft(), b.topRight(),
                                   QPointF(b.center().x(), b.top() - tw)};
            p.setPen(QPen(KolorPierscienia(), 2));
            p.setBrush(KolorPoprawki(gora_));
            p.drawPolygon(tr, 3);
            p.setPen(KolorPierscienia().darker(140));
            p.drawText(QPointF(b.right() + f * 0.55, b.top() - tw * 0.3),
                       QStringLiteral("do %1").arg(Liczba(maxPoprawka_, dokl)));
        }
        if (ponizej) {
            const QPointF tr[3] = {b.bottomLeft(), b.bottomRight(),
                                   QPointF(b.center().x(), b.bottom() + tw)};
            p.setPen(QPen(KolorPierscienia(), 2));
            p.setBrush(KolorPoprawki(dol_));
            p.drawPolygon(tr, 3);
            p.setPen(KolorPierscienia().darker(140));
            p.drawText(QPointF(b.right() + f * 0.55, b.bottom() + tw * 0.3 + fm.ascent()),
                       QStringLiteral("od %1").arg(Liczba(minPoprawka_, dokl)));
        }
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.drawRect(b.adjusted(0, 0, -1, -1));

        // Round ticks; the scale's ends are data values and stay unlabelled.
        const auto tiki =
            Podzialka(dol_, gora_, std::max(2, static_cast<int>(b.height() / (f * 3.5))));
        const int miejsca = tiki.size() > 1 ? Miejsca(tiki[1] - tiki[0]) : 3;
        p.setFont(opis);
        for (double v : tiki) {
            // Bottom is dol_ and top is gora_. Ticks within f of an end that has a triangle are
            // skipped, leaving room for its value.
            const double yy = b.bottom() - (v - dol_) / (gora_ - dol_) * b.height();
            // Room for the outliers' value at an end.
            if ((ponad && yy < b.top() + f) || (ponizej && yy > b.bottom() - f)) continue;
            p.setPen(QColor(40, 40, 40));
            p.drawLine(QPointF(b.right(), yy), QPointF(b.right() + f * 0.35, yy));
            p.drawText(QPointF(b.right() + f * 0.55, yy + fm.ascent() * 0.38), Liczba(v, miejsca));
        }
        y = b.bottom() + tw + f * 1.6;
        x = b.left();
    }

    // Symbols.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(opis);
    // Legend dots are no bigger than 0.45 f, so a large map dot does not crowd the text.
    const double r = std::min(u.kropka, f * 0.45);
    // Advances y by 1.7 f per row, plus one text line when there is a second line.
    auto wiersz = [&](const QString& t, const QString& t2) {
        p.setPen(QColor(40, 40, 40));
        p.drawText(QPointF(x + f * 1.8, y + fm.ascent() * 0.38), t);
        if (!t2.isEmpty()) {
            p.setPen(QColor(100, 100, 100));
            p.drawText(QPointF(x + f * 1.8, y + fm.ascent() * 0.38 + fm.height()), t2);
            y += fm.height();
        }
        y += f * 1.7;
    };
    const QPointF srodek(x + f * 0.6, 0);
    if (LiczbaOdstajacych() > 0) {
        const QPointF c(srodek.x(), y);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(KolorPierscienia(), r * 0.45));
        p.drawEllipse(c, r * 1.9, r * 1.9);
        p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, r * 0.18)));
        p.setBrush(KolorPoprawki(gora_));
        p.drawEllipse(c, r, r);
        wiersz(QStringLiteral("odstające poprawki: %1").arg(LiczbaOdstajacych()),
               QStringLiteral("(poza 3 × IQR od kwartyli)"));
    }
    bool brak = false;
    for (int i = 0; i < static_cast<int>(dane_.stacje.size()); ++i)
        brak = brak || !MaPoprawke(i);
    if (brak) {
        p.setPen(QPen(QColor(110, 110, 110), std::max(1.0, r * 0.25)));
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(srodek.x(), y), r, r);
        wiersz(QStringLiteral("bez poprawki"), QString());
    }
    if (warstwice_ > 0) {
        p.setPen(QPen(QColor(120, 90, 60, 150), std::max(0.6, f * 0.08)));
        p.drawLine(QPointF(x, y), QPointF(x + f * 1.2, y));
        wiersz(QStringLiteral("warstwice co %1 m").arg(Polski().toString(warstwice_, 'g', 6)),
               QString());
    }
    if (!dane_.trojkaty.empty()) {
        // Height tints as a small horizontal bar with the terrain's lowest and highest point.
        y += f * 0.4;
        p.setPen(QColor(40, 40, 40));
        p.drawText(QPointF(x, y), QStringLiteral("Wysokość terenu [m]"));
        const QRectF hb(x, y + f * 0.45, f * 7, f * 0.7);
        p.setRenderHint(QPainter::Antialiasing, false);
        // One column per pixel across 7 f, each at its column centre's height.
        const int kol = std::max(1, static_cast<int>(hb.width()));
        for (int i = 0; i < kol; ++i) {
            p.setPen(KolorWysokosci(zmin_ + (zmax_ - zmin_) * (i + 0.5) / kol));
            p.drawLine(QPointF(hb.left() + i, hb.top()), QPointF(hb.left() + i, hb.bottom() - 1));
        }
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::NoBrush);
        p.drawRect(hb.adjusted(0, 0, -1, -1));
        p.setPen(QColor(40, 40, 40));
        const QString a = Polski().toString(zmin_, 'f', 0), b = Polski().toString(zmax_, 'f', 0);
        p.drawText(QPointF(x, hb.bottom() + fm.ascent() + 2), a);
        p.drawText(QPointF(hb.right() - fm.horizontalAdvance(b), hb.bottom() + fm.ascent() + 2), b);
        y = hb.bottom() + fm.height() + f * 1.8;
    }
    // Drawn last, at wherever the parts above left y.
    RysujPodzialkeLiniowa(p, u, QPointF(x, y));
}

// Wrapped in save and restore, so the caller's painter state comes back unchanged.
void TMapaPoprawek::Rysuj(QPainter& p, QSizeF rozmiar) const {
    p.save();
    p.fillRect(QRectF(QPointF(0, 0), rozmiar), Tlo());
    // An empty frame means too little room; then only the white background is painted.
    const TUklad u = Uklad(rozmiar);
    if (u.ramka.isEmpty()) {
        p.restore();
        return;
    }
    RysujTytul(p, u);
    p.fillRect(u.ramka, TloMapy());
    p.save();
    // Only terrain and stations are clipped. The restore lifts the clip before the border, ticks
    // and legend, which lie outside the frame.
    p.setClipRect(u.ramka);
    RysujTeren(p, u);
    RysujStacje(p, u);
    p.restore();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(u.ramka);
    RysujWspolrzedne(p, u);
    RysujLegende(p, u);
    p.restore();
}

QImage TMapaPoprawek::Obraz(QSize rozmiar) const {
    if (rozmiar.isEmpty()) return QImage();
    // Every pixel is painted by Rysuj's background fill, so the uninitialised RGB32 buffer never
    // shows.
    QImage obraz(rozmiar, QImage::Format_RGB32);
    if (obraz.isNull()) return obraz;
    QPainter p(&obraz);
    Rysuj(p, QSizeF(rozmiar));
    // Ends painting before the image is returned.
    p.end();
    return obraz;
}

// Index of the nearest station whose centre lies within kropka + zapas pixels, or −1. On equal
// distance the later index wins through ≤. Non-finite positions give NaN distances, which never
// pass the test.
int TMapaPoprawek::StacjaPod(const TUklad& uklad, QPointF piksel, double zapas) const {
    int najblizsza = -1;
    double najlepsza = (uklad.kropka + zapas) * (uklad.kropka + zapas);
    for (std::size_t i = 0; i < dane_.stacje.size(); ++i) {
        const QPointF c = uklad.Piksel(dane_.stacje[i].x, dane_.stacje[i].y);
        const double dx = c.x() - piksel.x(), dy = c.y() - piksel.y();
        const double d = dx * dx + dy * dy;
        if (d <= najlepsza) {
            najlepsza = d;
            najblizsza = static_cast<int>(i);
        }
    }
    return najblizsza;
}

}  // namespace kestrum
