#include "map/CorrectionMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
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

#include "engine/Engine.h"

namespace kestrum {

namespace {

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

template <std::size_t N>
QColor Rampa(const std::array<Przystanek, N>& r, double t) {
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    std::size_t i = 1;
    while (i + 1 < N && r[i].t < t)
        ++i;
    const Przystanek& a = r[i - 1];
    const Przystanek& b = r[i];
    const double u = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
    auto mix = [u](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * u)); };
    return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

// Quantile of sorted values, linear between order statistics.
double Kwantyl(const std::vector<double>& s, double q) {
    const double h = (static_cast<double>(s.size()) - 1) * q;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    const std::size_t hi = std::min(lo + 1, s.size() - 1);
    return s[lo] + (h - static_cast<double>(lo)) * (s[hi] - s[lo]);
}

QFont Czcionka(double px, bool gruba = false) {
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
    p.strokePath(sciezka, QPen(QColor(255, 255, 255, 220), obwodka, Qt::SolidLine, Qt::RoundCap,
                               Qt::RoundJoin));
    p.fillPath(sciezka, kolor);
}

// Round length of about `cel`: 1, 2 or 5 x 10^k.
double OkraglaDlugosc(double cel) {
    if (!(cel > 0) || !std::isfinite(cel)) return 0;
    const double potega = std::pow(10.0, std::floor(std::log10(cel)));
    for (double m : {5.0, 2.0, 1.0}) {
        if (m * potega <= cel) return m * potega;
    }
    return potega;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kAzymutSwiatla = 315;  // degrees clockwise from +y
constexpr double kWysokoscSwiatla = 45;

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

// The baseline that centres a line of that font on `y`.
double Srodkiem(const QFontMetricsF& fm, double y) {
    return y + (fm.ascent() - fm.descent()) / 2;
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

// A station without a triangle within the reading radius: a hollow crossed square, so that
// its 0 reads as "nothing summed here" and not as a value of the colour scale.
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

QFont CzcionkaNumeru(double f, bool outlier, bool bezTrojkatow) {
    return outlier ? Czcionka(f * 0.78, true) : Czcionka(f * 0.72, bezTrojkatow);
}

QColor KolorNumeru(bool outlier, bool bezTrojkatow) {
    return outlier        ? CorrectionMap::RingColour().darker(140)
           : bezTrojkatow ? QColor(20, 20, 20)
                          : QColor(40, 40, 40);
}

bool NachodziNaKolo(const QRectF& r, QPointF c, double promien) {
    const double dx = c.x() - std::clamp(c.x(), r.left(), r.right());
    const double dy = c.y() - std::clamp(c.y(), r.top(), r.bottom());
    return dx * dx + dy * dy < promien * promien;
}

double OdlegloscOdOdcinka(QPointF c, const QLineF& l) {
    const QPointF d = l.p2() - l.p1();
    const double dd = QPointF::dotProduct(d, d);
    const double t = dd > 0 ? std::clamp(QPointF::dotProduct(c - l.p1(), d) / dd, 0.0, 1.0) : 0;
    const QPointF q = l.p1() + t * d - c;
    return std::hypot(q.x(), q.y());
}

bool OdcinekPrzecina(const QLineF& l, const QRectF& r) {
    if (l.isNull()) return false;
    if (r.contains(l.p1()) || r.contains(l.p2())) return true;
    const QLineF boki[4] = {{r.topLeft(), r.topRight()},
                            {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()},
                            {r.bottomLeft(), r.topLeft()}};
    return std::any_of(std::begin(boki), std::end(boki), [&l](const QLineF& b) {
        return l.intersects(b, nullptr) == QLineF::BoundedIntersection;
    });
}

QRectF Obwiednia(const QRectF& r, const QLineF& l) {
    return l.isNull() ? r : r.united(QRectF(l.p1(), l.p2()).normalized());
}

// Boxes sorted into square cells, to find what lies near a box without looking at all.
class Siatka {
  public:
    Siatka(const QRectF& pole, double bok) : pole_(pole) {
        nx_ = std::clamp(static_cast<int>(std::ceil(pole.width() / bok)), 1, 256);
        ny_ = std::clamp(static_cast<int>(std::ceil(pole.height() / bok)), 1, 256);
        bx_ = std::max(pole.width() / nx_, 1e-9);
        by_ = std::max(pole.height() / ny_, 1e-9);
        komorki_.resize(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_));
    }
    void Dodaj(const QRectF& r, int id) {
        Komorki(r, [&](std::vector<int>& k) { k.push_back(id); });
    }
    // Calls f(id) for what shares a cell with r; an id may come more than once.
    template <class F>
    void Przejrzyj(const QRectF& r, F&& f) {
        Komorki(r, [&](std::vector<int>& k) {
            for (int id : k)
                f(id);
        });
    }

  private:
    template <class F>
    void Komorki(const QRectF& r, F&& f) {
        auto kol = [this](double x) {
            return std::clamp(static_cast<int>(std::floor((x - pole_.left()) / bx_)), 0, nx_ - 1);
        };
        auto wie = [this](double y) {
            return std::clamp(static_cast<int>(std::floor((y - pole_.top()) / by_)), 0, ny_ - 1);
        };
        const int x0 = kol(r.left()), x1 = kol(r.right());
        const int y0 = wie(r.top()), y1 = wie(r.bottom());
        for (int j = y0; j <= y1; ++j) {
            for (int i = x0; i <= x1; ++i)
                f(komorki_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) +
                           static_cast<std::size_t>(i)]);
        }
    }
    QRectF pole_;
    int nx_ = 1, ny_ = 1;
    double bx_ = 1, by_ = 1;
    std::vector<std::vector<int>> komorki_;
};

double DlugoscPaska(const CorrectionMap::Layout& u) {
    return u.legendBelow ? u.colourBar.width() : u.colourBar.height();
}

}  // namespace

struct CorrectionMap::TBlok {
    QPointF rog;       // top left; from the legend's corner until placed
    QPointF poczatek;  // where the block's own coordinates start, from its corner
    QSizeF rozmiar;
    std::vector<Napis> napisy;
    std::function<void(QPainter&, QPointF)> rysuj;  // given where its coordinates start
    QRectF colourBar;  // the colour bar in the block's coordinates; empty in other blocks
};

struct CorrectionMap::TTytul {
    std::vector<Napis> napisy;  // from the title's top left
    double szerokosc = 0, wysokosc = 0;
};

MapData MapDataOf(const Engine& run, const QString& nazwa) {
    MapData d;
    d.name = nazwa;
    d.radius = run.Promien;
    const int nv = run.ListaPunktowTeren.Count();
    d.terrain.reserve(static_cast<std::size_t>(nv));
    for (int i = 0; i < nv; ++i)
        d.terrain.push_back(run.ListaPunktowTeren[i]);
    d.triangles.reserve(static_cast<std::size_t>(run.ListaTrojkatow.Count()));
    for (int i = 0; i < run.ListaTrojkatow.Count(); ++i) {
        const Tmatrix3int& t = run.ListaTrojkatow[i];
        if (std::all_of(t.begin(), t.end(), [nv](std::int32_t k) { return k >= 0 && k < nv; })) {
            d.triangles.push_back(t);
        }
    }
    for (int i = 0; i < run.ListaPunktow.Count(); ++i)
        d.stations.push_back(run.ListaPunktow[i]);
    d.corrections = run.Corrections;
    if (d.corrections.size() > d.stations.size()) d.corrections.resize(d.stations.size());
    if (!run.StationsWithoutTriangles.empty()) {
        d.withoutTriangles.assign(d.stations.size(), false);
        for (int i : run.StationsWithoutTriangles) {
            if (i >= 0 && static_cast<std::size_t>(i) < d.stations.size()) {
                d.withoutTriangles[static_cast<std::size_t>(i)] = true;
            }
        }
    }
    return d;
}

CorrectionMap::CorrectionMap(MapData dane) : dane_(std::move(dane)) {
    // Extent over terrain and stations; non-finite points are not drawn and do not count.
    bool jest = false;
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
    for (const TTripleDouble& v : dane_.terrain) {
        obejmij(v.x, v.y);
        if (!std::isfinite(v.z)) continue;
        zmin_ = jestZ ? std::min(zmin_, v.z) : v.z;
        zmax_ = jestZ ? std::max(zmax_, v.z) : v.z;
        jestZ = true;
    }
    for (const TDanePunktu& s : dane_.stations)
        obejmij(s.x, s.y);

    if (zmax_ > zmin_) {
        warstwice_ = OkraglaDlugosc((zmax_ - zmin_) / 10);
        if ((zmax_ - zmin_) / warstwice_ > 60) warstwice_ = 0;
    }

    bezTrojkatow_.assign(dane_.stations.size(), false);
    for (std::size_t i = 0; i < bezTrojkatow_.size() && i < dane_.withoutTriangles.size(); ++i)
        bezTrojkatow_[i] = dane_.withoutTriangles[i];

    // Robust scale: quartiles of the finite corrections and Tukey's far fences. A station
    // without triangles has summed nothing, so its 0 would only drag the scale.
    const std::size_t n = std::min(dane_.corrections.size(), dane_.stations.size());
    odstajace_.assign(dane_.stations.size(), false);
    std::vector<double> wartosci;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isfinite(dane_.corrections[i]) && !bezTrojkatow_[i]) {
            wartosci.push_back(dane_.corrections[i]);
        }
    }
    std::sort(wartosci.begin(), wartosci.end());
    if (wartosci.empty()) return;
    minPoprawka_ = wartosci.front();
    maxPoprawka_ = wartosci.back();
    double lo = -kInf, hi = kInf;
    if (wartosci.size() >= 5) {
        const double q1 = Kwantyl(wartosci, 0.25), q3 = Kwantyl(wartosci, 0.75);
        lo = q1 - 3 * (q3 - q1);
        hi = q3 + 3 * (q3 - q1);
    }
    dol_ = kInf;
    gora_ = -kInf;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = dane_.corrections[i];
        if (!std::isfinite(v) || bezTrojkatow_[i]) continue;
        if (v < lo || v > hi) {
            odstajace_[i] = true;
        } else {
            dol_ = std::min(dol_, v);
            gora_ = std::max(gora_, v);
        }
    }
    if (!(gora_ > dol_)) {
        // One value (or all equal): a narrow band around it, so it takes the middle colour.
        const double v = std::isfinite(dol_) ? dol_ : wartosci[wartosci.size() / 2];
        const double d = std::max(std::abs(v) * 0.1, 1e-3);
        dol_ = v - d;
        gora_ = v + d;
    }
    dwustronna_ = dol_ < 0 && gora_ > 0;
}

bool CorrectionMap::HasCorrection(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < dane_.corrections.size() &&
           static_cast<std::size_t>(i) < dane_.stations.size() &&
           std::isfinite(dane_.corrections[static_cast<std::size_t>(i)]);
}

bool CorrectionMap::IsOutlier(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < odstajace_.size() &&
           odstajace_[static_cast<std::size_t>(i)];
}

int CorrectionMap::OutlierCount() const {
    return static_cast<int>(std::count(odstajace_.begin(), odstajace_.end(), true));
}

QColor CorrectionMap::CorrectionColour(double v) const {
    if (dwustronna_) {
        const double t = v < 0 ? 0.5 * (1 - v / dol_) : 0.5 + 0.5 * v / gora_;
        return Rampa(kRozbiezna, t);
    }
    return Rampa(kSekwencyjna, (v - dol_) / (gora_ - dol_));
}

QColor CorrectionMap::HeightColour(double z) const {
    if (!(zmax_ > zmin_)) return Rampa(kTeren, 0.5);
    return Rampa(kTeren, (z - zmin_) / (zmax_ - zmin_));
}

QColor CorrectionMap::Paper() {
    return QColor(255, 255, 255);
}
QColor CorrectionMap::MapBackground() {
    return QColor(246, 246, 242);
}
QColor CorrectionMap::RingColour() {
    return QColor(0, 102, 255);
}

QPointF CorrectionMap::Layout::Pixel(double x, double y) const {
    const QPointF c = frame.center();
    return {c.x() + (x - sx) * scale, c.y() - (y - sy) * scale};
}

QPointF CorrectionMap::Layout::World(QPointF piksel) const {
    const QPointF c = frame.center();
    return {sx + (piksel.x() - c.x()) / scale, sy - (piksel.y() - c.y()) / scale};
}

bool CorrectionMap::WithoutTriangles(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < bezTrojkatow_.size() &&
           bezTrojkatow_[static_cast<std::size_t>(i)];
}

int CorrectionMap::WithoutTrianglesCount() const {
    return static_cast<int>(std::count(bezTrojkatow_.begin(), bezTrojkatow_.end(), true));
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

int CorrectionMap::Decimals(double krok) {
    if (!(krok > 0) || !std::isfinite(krok)) return 0;
    const int m = static_cast<int>(std::ceil(-std::log10(krok) - 1e-9));
    return std::clamp(m, 0, 12);
}

std::vector<double> CorrectionMap::Ticks(double od, double doo, int ile) {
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
        if (std::abs(v) < eps) v = 0;
        t.push_back(v);
        if (t.size() > 1000) break;
    }
    return t;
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

void CorrectionMap::RysujTeren(QPainter& p, const Layout& u) const {
    const double rad = std::numbers::pi / 180;
    const double cosW = std::cos(kWysokoscSwiatla * rad), sinW = std::sin(kWysokoscSwiatla * rad);
    const double lx = std::sin(kAzymutSwiatla * rad) * cosW;
    const double ly = std::cos(kAzymutSwiatla * rad) * cosW;
    const double lz = sinW;

    // Hillshade from vertex normals (area-weighted sums over the triangles around a
    // vertex), so that the light runs smoothly over the facets of a gridded terrain.
    const std::size_t nv = dane_.terrain.size();
    std::vector<std::array<double, 3>> normalne(nv, {0.0, 0.0, 0.0});
    for (const Tmatrix3int& t : dane_.triangles) {
        const TTripleDouble& a = dane_.terrain[static_cast<std::size_t>(t[0])];
        const TTripleDouble& b = dane_.terrain[static_cast<std::size_t>(t[1])];
        const TTripleDouble& c = dane_.terrain[static_cast<std::size_t>(t[2])];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        std::array<double, 3> n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) continue;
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
            swiatlo[i] = std::max(0.0, (n[0] * lx + n[1] * ly + n[2] * lz) / dl) / lz;
        }
    }

    // Filled without antialiasing: neighbours share their edges and no seams show.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (const Tmatrix3int& t : dane_.triangles) {
        const auto i0 = static_cast<std::size_t>(t[0]), i1 = static_cast<std::size_t>(t[1]),
                   i2 = static_cast<std::size_t>(t[2]);
        const TTripleDouble& a = dane_.terrain[i0];
        const TTripleDouble& b = dane_.terrain[i1];
        const TTripleDouble& c = dane_.terrain[i2];
        const double zs = (a.z + b.z + c.z) / 3;
        if (!std::isfinite(zs)) continue;
        QColor kolor = HeightColour(zs);
        const double cien = (swiatlo[i0] + swiatlo[i1] + swiatlo[i2]) / 3;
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
        const QPointF naroza[3] = {u.Pixel(a.x, a.y), u.Pixel(b.x, b.y), u.Pixel(c.x, c.y)};
        p.drawConvexPolygon(naroza, 3);
    }

    if (!(warstwice_ > 0)) return;
    // Contours: where each level crosses each triangle; every fifth level is heavier.
    QVector<QLineF> cienkie, grube;
    for (const Tmatrix3int& t : dane_.triangles) {
        const TTripleDouble* v[3] = {&dane_.terrain[static_cast<std::size_t>(t[0])],
                                     &dane_.terrain[static_cast<std::size_t>(t[1])],
                                     &dane_.terrain[static_cast<std::size_t>(t[2])]};
        const double lo = std::min({v[0]->z, v[1]->z, v[2]->z});
        const double hi = std::max({v[0]->z, v[1]->z, v[2]->z});
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) continue;
        for (double k = std::ceil(lo / warstwice_); k * warstwice_ <= hi; ++k) {
            const double poziom = k * warstwice_;
            QPointF pkt[2];
            int ile = 0;
            for (int e = 0; e < 3 && ile < 2; ++e) {
                const TTripleDouble& p1 = *v[e];
                const TTripleDouble& p2 = *v[(e + 1) % 3];
                if ((p1.z >= poziom) == (p2.z >= poziom)) continue;
                const double s = (poziom - p1.z) / (p2.z - p1.z);
                pkt[ile++] = u.Pixel(p1.x + s * (p2.x - p1.x), p1.y + s * (p2.y - p1.y));
            }
            if (ile < 2) continue;
            const bool glowna = std::fmod(std::abs(k), 5.0) == 0;
            (glowna ? grube : cienkie).push_back(QLineF(pkt[0], pkt[1]));
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const double sz = std::max(0.6, u.textHeight * 0.045);
    p.setPen(QPen(QColor(120, 90, 60, 90), sz, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(cienkie);
    p.setPen(QPen(QColor(120, 90, 60, 150), sz * 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(grube);
}

void CorrectionMap::RysujStacje(QPainter& p, const Layout& u) const {
    const double r = u.dotRadius;
    const int n = static_cast<int>(dane_.stations.size());
    // Larger corrections on top; stations without triangles above them, outliers over all.
    std::vector<int> kolejnosc;
    for (int i = 0; i < n; ++i) {
        const TDanePunktu& s = dane_.stations[static_cast<std::size_t>(i)];
        if (std::isfinite(s.x) && std::isfinite(s.y)) kolejnosc.push_back(i);
    }
    auto ranga = [this](int i) {
        if (IsOutlier(i)) return kInf;
        if (WithoutTriangles(i)) return std::numeric_limits<double>::max();
        if (!HasCorrection(i)) return -kInf;
        const double v = dane_.corrections[static_cast<std::size_t>(i)];
        return std::abs(dwustronna_ ? v : v - dol_);
    };
    std::stable_sort(kolejnosc.begin(), kolejnosc.end(),
                     [&](int a, int b) { return ranga(a) < ranga(b); });

    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i : kolejnosc) {
        const TDanePunktu& s = dane_.stations[static_cast<std::size_t>(i)];
        const QPointF c = u.Pixel(s.x, s.y);
        if (WithoutTriangles(i)) {
            KwadratBezTrojkatow(p, c, r * 0.9);
            continue;
        }
        if (IsOutlier(i)) Pierscien(p, c, r);
        if (HasCorrection(i)) {
            Kropka(p, c, r, CorrectionColour(dane_.corrections[static_cast<std::size_t>(i)]));
        } else {
            p.setPen(QPen(QColor(110, 110, 110), std::max(1.0, r * 0.25)));
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(c, r, r);
        }
    }

    const double f = u.textHeight;
    const double obwodka = f * 0.28;
    for (const Label& e : Labels(u)) {
        if (!e.leader.isNull()) {
            p.setPen(QPen(QColor(255, 255, 255, 220), std::max(3.0, f * 0.2), Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(e.leader);
            p.setPen(QPen(KolorNumeru(true, false), std::max(1.0, f * 0.07), Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(e.leader);
        }
        const bool bez = WithoutTriangles(e.station);
        const QFont czc = CzcionkaNumeru(f, e.outlier, bez);
        const QFontMetricsF fm(czc);
        TekstZObwodka(p,
                      QPointF(e.box.left() + obwodka / 2, e.box.top() + obwodka / 2 + fm.ascent()),
                      e.text, czc, KolorNumeru(e.outlier, bez), obwodka);
    }
}

std::vector<CorrectionMap::Label> CorrectionMap::Labels(const Layout& u) const {
    std::vector<Label> wynik;
    if (u.frame.isEmpty()) return wynik;
    const double r = u.dotRadius, f = u.textHeight, obwodka = f * 0.28;
    const QRectF& pole = u.frame;
    const int n = static_cast<int>(dane_.stations.size());

    // What each symbol keeps clear around it. Rings and crossed squares must stay whole;
    // an ordinary dot had better stay uncovered, but may give way to an outlier's number.
    struct Kolo {
        QPointF c;
        double r = 0;
        bool twarde = false;
    };
    std::vector<Kolo> kola(static_cast<std::size_t>(n));
    std::vector<int> odstajace, bez, reszta;
    const double bok = std::max(r * 6, f * 2.5);
    Siatka siatkaKol(pole, bok);
    for (int i = 0; i < n; ++i) {
        const TDanePunktu& s = dane_.stations[static_cast<std::size_t>(i)];
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        const QPointF c = u.Pixel(s.x, s.y);
        if (!pole.contains(c)) continue;  // clipped away
        Kolo& k = kola[static_cast<std::size_t>(i)];
        k.c = c;
        k.r = IsOutlier(i) ? r * 2.35 : WithoutTriangles(i) ? r * 1.75 : r * 1.15;
        k.twarde = IsOutlier(i) || WithoutTriangles(i);
        siatkaKol.Dodaj(QRectF(c.x() - k.r, c.y() - k.r, 2 * k.r, 2 * k.r), i);
        (IsOutlier(i) ? odstajace : WithoutTriangles(i) ? bez : reszta).push_back(i);
    }
    // Who is numbered, in turn: outliers from the farthest off the scale, then stations
    // without triangles while there are few of them (many mean a radius too small, which
    // the squares show without numbers), then the rest when there are few stations.
    auto pozaSkala = [this](int i) {
        const double v = dane_.corrections[static_cast<std::size_t>(i)];
        return std::max(v - gora_, dol_ - v);
    };
    std::stable_sort(odstajace.begin(), odstajace.end(),
                     [&](int a, int b) { return pozaSkala(a) > pozaSkala(b); });
    std::vector<int> kolejka = odstajace;
    if (n <= 60 || bez.size() <= 30) kolejka.insert(kolejka.end(), bez.begin(), bez.end());
    if (n <= 60) kolejka.insert(kolejka.end(), reszta.begin(), reszta.end());

    // Greedy placement, the most important first: eight places around the symbol, starting
    // up and right; for an outlier then sixteen directions further and further out, with a
    // line back to the ring. A number never covers another number or a ring or square; it
    // had better not cover a dot nor its line cross a symbol or another line, which count
    // against a place. A number that finds no place is left out rather than drawn over
    // another: its ring or square still marks the station and hovering names it.
    struct Kierunek {
        QPointF e;  // unit vector
        int daleko;
    };
    std::vector<Kierunek> kierunki;
    constexpr int kObok[8][2] = {{1, -1}, {1, 0},  {1, 1},  {-1, -1},
                                 {-1, 0}, {-1, 1}, {0, -1}, {0, 1}};
    for (const auto& k : kObok) {
        const double dl = std::hypot(k[0], k[1]);
        kierunki.push_back({QPointF(k[0] / dl, k[1] / dl), 0});
    }
    for (int k = 1; k <= 6; ++k) {
        for (int j = 0; j < 16; ++j) {
            const double kat = std::numbers::pi / 4 - j * std::numbers::pi / 8;
            kierunki.push_back({QPointF(std::cos(kat), -std::sin(kat)), k});
        }
    }
    constexpr int kKaraKropki = 1, kKaraLinii = 4, kKaraSymbolu = 10;
    Siatka siatkaEtykiet(pole, bok);
    std::vector<int> widziane(static_cast<std::size_t>(n), -1);
    int kandydat = 0;
    for (int i : kolejka) {
        const bool odst = IsOutlier(i), bt = WithoutTriangles(i);
        const QFontMetricsF fm(CzcionkaNumeru(f, odst, bt));
        const QString text = QString::number(dane_.stations[static_cast<std::size_t>(i)].nr);
        const double bw = fm.horizontalAdvance(text) + obwodka;
        const double bh = fm.ascent() + fm.descent() + obwodka;
        const Kolo& wlasne = kola[static_cast<std::size_t>(i)];
        const double krok = std::max(bh, 2 * r);

        int najmniej = std::numeric_limits<int>::max();
        Label wybrana;
        for (const Kierunek& kr : kierunki) {
            if (kr.daleko > 0 && !odst) break;
            const QPointF& e = kr.e;
            const QPointF a = wlasne.c + e * (wlasne.r + kr.daleko * krok);
            // The box's side or corner nearest the symbol touches that point.
            const double x = e.x() > 0.3 ? a.x() : e.x() < -0.3 ? a.x() - bw : a.x() - bw / 2;
            const double y = e.y() > 0.3 ? a.y() : e.y() < -0.3 ? a.y() - bh : a.y() - bh / 2;
            const QRectF pr(x, y, bw, bh);
            if (!pole.contains(pr)) continue;
            const QLineF linia = kr.daleko > 0 ? QLineF(wlasne.c + e * wlasne.r, a) : QLineF();
            const QRectF obszar = Obwiednia(pr, linia);

            bool zle = false;
            int kara = 0;
            siatkaEtykiet.Przejrzyj(obszar, [&](int j) {
                const Label& q = wynik[static_cast<std::size_t>(j)];
                zle = zle || q.box.intersects(pr) || OdcinekPrzecina(q.leader, pr) ||
                      OdcinekPrzecina(linia, q.box);
                if (!linia.isNull() && !q.leader.isNull() &&
                    linia.intersects(q.leader, nullptr) == QLineF::BoundedIntersection) {
                    kara += kKaraLinii;
                }
            });
            if (zle) continue;
            ++kandydat;
            siatkaKol.Przejrzyj(obszar, [&](int j) {
                if (j == i || widziane[static_cast<std::size_t>(j)] == kandydat) return;
                widziane[static_cast<std::size_t>(j)] = kandydat;
                const Kolo& q = kola[static_cast<std::size_t>(j)];
                if (NachodziNaKolo(pr, q.c, q.r)) {
                    zle = zle || q.twarde;
                    kara += kKaraKropki;
                } else if (!linia.isNull() && OdlegloscOdOdcinka(q.c, linia) < q.r) {
                    kara += q.twarde ? kKaraSymbolu : kKaraKropki;
                }
            });
            if (zle || kara >= najmniej) continue;
            najmniej = kara;
            wybrana = {i, pr, text, odst, linia};
            if (kara == 0) break;
        }
        // Over ordinary dots only an outlier's number, or the number of a station without
        // triangles beside its square.
        if (najmniej == std::numeric_limits<int>::max() || (najmniej > 0 && !(odst || bt))) {
            continue;
        }
        siatkaEtykiet.Dodaj(Obwiednia(wybrana.box, wybrana.leader), static_cast<int>(wynik.size()));
        wynik.push_back(wybrana);
    }
    return wynik;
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
    const double dl = OkraglaDlugosc(f * 8 / scale);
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

std::vector<CorrectionMap::Text> CorrectionMap::Texts(const Layout& u) const {
    std::vector<Text> wynik;
    if (u.frame.isEmpty()) return wynik;
    for (const Napis& n : Tytul(u.textHeight, u.picture.width() - 2 * u.textHeight).napisy)
        wynik.push_back({n.text, n.Prostokat().translated(u.titleAt)});
    for (const TBlok& b : Legenda(u, DlugoscPaska(u))) {
        for (const Napis& n : b.napisy)
            wynik.push_back({n.text, n.Prostokat().translated(b.rog + b.poczatek)});
    }
    return wynik;
}

void CorrectionMap::Rysuj(QPainter& p, QSizeF rozmiar) const {
    p.save();
    p.fillRect(QRectF(QPointF(0, 0), rozmiar), Paper());
    const Layout u = LayoutAt(rozmiar);
    if (u.frame.isEmpty()) {
        p.restore();
        return;
    }
    for (const Napis& n : Tytul(u.textHeight, rozmiar.width() - 2 * u.textHeight).napisy)
        n.Rysuj(p, u.titleAt);
    p.fillRect(u.frame, MapBackground());
    p.save();
    p.setClipRect(u.frame);
    RysujTeren(p, u);
    RysujStacje(p, u);
    p.restore();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(u.frame);
    RysujWspolrzedne(p, u);
    for (const TBlok& b : Legenda(u, DlugoscPaska(u))) {
        const QPointF o = b.rog + b.poczatek;
        if (b.rysuj) b.rysuj(p, o);
        for (const Napis& n : b.napisy)
            n.Rysuj(p, o);
    }
    p.restore();
}

QImage CorrectionMap::Image(QSize rozmiar) const {
    if (rozmiar.isEmpty()) return QImage();
    QImage obraz(rozmiar, QImage::Format_RGB32);
    if (obraz.isNull()) return obraz;
    QPainter p(&obraz);
    Rysuj(p, QSizeF(rozmiar));
    p.end();
    return obraz;
}

int CorrectionMap::StationAt(const Layout& uklad, QPointF piksel, double zapas) const {
    int najblizsza = -1;
    double najlepsza = (uklad.dotRadius + zapas) * (uklad.dotRadius + zapas);
    for (std::size_t i = 0; i < dane_.stations.size(); ++i) {
        const QPointF c = uklad.Pixel(dane_.stations[i].x, dane_.stations[i].y);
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
