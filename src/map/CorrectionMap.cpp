// The map's data, its colour scales, and the figure put together from its parts.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <QPainter>

#include "engine/Engine.h"
#include "map/MapDrawing.h"
#include "map/MapStatistics.h"

namespace kestrum {

using namespace mapdrawing;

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

double DlugoscPaska(const CorrectionMap::Layout& u) {
    return u.legendBelow ? u.colourBar.width() : u.colourBar.height();
}

}  // namespace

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

    warstwice_ = ContourIntervalOf(zmin_, zmax_);

    bezTrojkatow_.assign(dane_.stations.size(), false);
    for (std::size_t i = 0; i < bezTrojkatow_.size() && i < dane_.withoutTriangles.size(); ++i)
        bezTrojkatow_[i] = dane_.withoutTriangles[i];

    // Robust, and blind to stations without triangles: see ScaleOf.
    const std::size_t n = std::min(dane_.corrections.size(), dane_.stations.size());
    CorrectionScale skala = ScaleOf({dane_.corrections.data(), n}, bezTrojkatow_);
    skala.outliers.resize(dane_.stations.size(), false);
    odstajace_ = std::move(skala.outliers);
    dol_ = skala.low;
    gora_ = skala.high;
    dwustronna_ = skala.diverging;
    minPoprawka_ = skala.min;
    maxPoprawka_ = skala.max;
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

bool CorrectionMap::WithoutTriangles(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < bezTrojkatow_.size() &&
           bezTrojkatow_[static_cast<std::size_t>(i)];
}

int CorrectionMap::WithoutTrianglesCount() const {
    return static_cast<int>(std::count(bezTrojkatow_.begin(), bezTrojkatow_.end(), true));
}

int CorrectionMap::Decimals(double krok) {
    return DecimalsOf(krok);
}

std::vector<double> CorrectionMap::Ticks(double od, double doo, int ile) {
    return RoundTicks(od, doo, ile);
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
