// The map's data, its colour scales, and the figure put together from its parts.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include <QPainter>

#include "engine/Engine.h"
#include "map/MapDrawing.h"
#include "map/MapStatistics.h"

namespace kestrum {

using namespace mapdrawing;

namespace {

// One colour stop: at position t in 0..1 the ramp has the colour r, g, b; stops are listed in
// rising t.
struct Stop {
    double t;
    int r, g, b;
};

// Yellow to dark red: small corrections recede, large ones stand out.
constexpr std::array<Stop, 8> kSequential{{{0.0, 255, 243, 176},
                                           {0.15, 254, 217, 118},
                                           {0.3, 254, 178, 76},
                                           {0.45, 253, 141, 60},
                                           {0.6, 252, 78, 42},
                                           {0.75, 227, 26, 28},
                                           {0.88, 189, 0, 38},
                                           {1.0, 128, 0, 38}}};
// Blue through white to red, white at zero.
constexpr std::array<Stop, 9> kDiverging{{{0.0, 33, 102, 172},
                                          {0.125, 67, 147, 195},
                                          {0.25, 146, 197, 222},
                                          {0.375, 209, 229, 240},
                                          {0.5, 247, 247, 247},
                                          {0.625, 253, 219, 199},
                                          {0.75, 244, 165, 130},
                                          {0.875, 214, 96, 77},
                                          {1.0, 178, 24, 43}}};
// Muted height tints, lowland green to pale rock; the dots must stay the loudest colour.
constexpr std::array<Stop, 6> kHeightTints{{{0.0, 183, 209, 170},
                                            {0.22, 214, 226, 180},
                                            {0.45, 238, 232, 194},
                                            {0.7, 228, 208, 172},
                                            {0.88, 214, 196, 178},
                                            {1.0, 240, 237, 232}}};

// Interpolates linearly between the two stops around t. For t 0.5 on kSequential, the stops are
// 0.45 and 0.6, w is 1/3, and the colour is (253, 120, 54).
template <std::size_t N>
QColor Ramp(const std::array<Stop, N>& r, double t) {
    // Clamps t into 0..1; the negated test also sends NaN to 0, so a missing value still gets the
    // lowest colour.
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    std::size_t i = 1;
    // i stops at the first stop whose t is not below t, but never past the last, so r[i] stays in
    // range and t equal to 1 uses the last pair.
    while (i + 1 < N && r[i].t < t)
        ++i;
    const Stop& a = r[i - 1];
    const Stop& b = r[i];
    // A zero-width segment would divide by zero, so it takes the lower stop's colour.
    const double w = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
    // Each channel is rounded to the nearest integer rather than truncated.
    auto mix = [w](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * w)); };
    return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

// The bar runs across the map when the legend sits below it, and upright beside it otherwise.
double ColourBarLength(const CorrectionMap::Layout& layout) {
    return layout.legendBelow ? layout.colourBar.width() : layout.colourBar.height();
}

}  // namespace

// Copies a finished run into a MapData that holds no reference to the run. Lists that follow the
// stations are cut to the station count, triangles that name a vertex outside the terrain are
// dropped, and each flag list is filled only when the report names some station, staying empty
// otherwise.
MapData MapDataOf(const Engine& run, const QString& name) {
    MapData d;
    d.name = name;
    d.radius = run.Promien;
    d.terrain = ToVector(run.ListaPunktowTeren);
    const int nv = run.ListaPunktowTeren.Count();
    d.triangles.reserve(static_cast<std::size_t>(run.ListaTrojkatow.Count()));
    for (int i = 0; i < run.ListaTrojkatow.Count(); ++i) {
        const Tmatrix3int& t = run.ListaTrojkatow[i];
        // A triangle with any index below 0 or at least the vertex count is skipped, so drawing
        // never indexes past the terrain.
        if (std::all_of(t.begin(), t.end(), [nv](std::int32_t k) { return k >= 0 && k < nv; })) {
            d.triangles.push_back(t);
        }
    }
    d.stations = ToVector(run.ListaPunktow);
    d.corrections = run.Report.Corrections;
    // Only a longer list is cut; a shorter one stays short, and HasCorrection treats the missing
    // stations as having no value.
    if (d.corrections.size() > d.stations.size()) d.corrections.resize(d.stations.size());
    d.names = run.Stacje.names;
    // Names are all or nothing: on a count mismatch they are dropped, and StationName falls back
    // to station numbers.
    if (d.names.size() != d.stations.size()) d.names.clear();
    if (run.HasAnomaly()) {
        // One anomaly per correction; NaN marks a station whose anomaly the run cannot give.
        for (std::size_t i = 0; i < d.corrections.size(); ++i) {
            const std::optional<double> a =
                run.CompleteBouguerAnomaly(static_cast<int>(i), d.corrections[i]);
            d.anomalies.push_back(a ? *a : std::numeric_limits<double>::quiet_NaN());
        }
    }
    if (!run.Report.StationsWithoutTriangles.empty()) {
        d.withoutTriangles.assign(d.stations.size(), false);
        // Report indices outside the station range are ignored.
        for (int i : run.Report.StationsWithoutTriangles) {
            if (i >= 0 && static_cast<std::size_t>(i) < d.stations.size()) {
                d.withoutTriangles[static_cast<std::size_t>(i)] = true;
            }
        }
    }
    d.heightDifferences = run.Report.HeightDifferences;
    if (d.heightDifferences.size() > d.stations.size())
        d.heightDifferences.resize(d.stations.size());
    d.heightTolerance = run.HeightTolerance;
    if (!run.Report.StationsOffTheTerrain.empty()) {
        d.offTerrainHeight.assign(d.stations.size(), false);
        for (int i : run.Report.StationsOffTheTerrain) {
            if (i >= 0 && static_cast<std::size_t>(i) < d.stations.size()) {
                d.offTerrainHeight[static_cast<std::size_t>(i)] = true;
            }
        }
    }
    if (!run.Report.StationsPartlyOnTerrain.empty()) {
        d.partlyOnTerrain.assign(d.stations.size(), false);
        for (int i : run.Report.StationsPartlyOnTerrain) {
            if (i >= 0 && static_cast<std::size_t>(i) < d.stations.size()) {
                d.partlyOnTerrain[static_cast<std::size_t>(i)] = true;
            }
        }
    }
    return d;
}

CorrectionMap::CorrectionMap(MapData data) : data_(std::move(data)) {
    // Extent over terrain and stations; non-finite points are not drawn and do not count.
    bool any = false;
    // The first finite point sets all four bounds; after that each point only widens them.
    auto widen = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!any) {
            xmin_ = xmax_ = x;
            ymin_ = ymax_ = y;
            any = true;
            return;
        }
        xmin_ = std::min(xmin_, x);
        xmax_ = std::max(xmax_, x);
        ymin_ = std::min(ymin_, y);
        ymax_ = std::max(ymax_, y);
    };
    bool anyZ = false;
    for (const TTripleDouble& v : data_.terrain) {
        widen(v.x, v.y);
        // A point without a finite height still counts for the extent, but not for the height
        // range.
        if (!std::isfinite(v.z)) continue;
        zmin_ = anyZ ? std::min(zmin_, v.z) : v.z;
        zmax_ = anyZ ? std::max(zmax_, v.z) : v.z;
        anyZ = true;
    }
    for (const TDanePunktu& s : data_.stations)
        widen(s.x, s.y);

    // The contour interval is derived once from the height range found above.
    contourInterval_ = ContourIntervalOf(zmin_, zmax_);

    // Each flag list is copied into one exactly as long as the stations, padded with false, so the
    // lookups below only need a range check.
    withoutTriangles_.assign(data_.stations.size(), false);
    for (std::size_t i = 0; i < withoutTriangles_.size() && i < data_.withoutTriangles.size(); ++i)
        withoutTriangles_[i] = data_.withoutTriangles[i];
    offTerrainHeight_.assign(data_.stations.size(), false);
    for (std::size_t i = 0; i < offTerrainHeight_.size() && i < data_.offTerrainHeight.size(); ++i)
        offTerrainHeight_[i] = data_.offTerrainHeight[i];
    partlyOnTerrain_.assign(data_.stations.size(), false);
    for (std::size_t i = 0; i < partlyOnTerrain_.size() && i < data_.partlyOnTerrain.size(); ++i)
        partlyOnTerrain_[i] = data_.partlyOnTerrain[i] && !withoutTriangles_[i];

    // Robust, and blind to stations without triangles: see ScaleOf.
    const std::size_t n = std::min(Values().size(), data_.stations.size());
    // Only the first n values take part, so values beyond the stations are ignored.
    scale_ = ScaleOf({Values().data(), n}, withoutTriangles_);
    // Padded to the station count so that IsOutlier and OutlierCount always cover every station.
    scale_.outliers.resize(data_.stations.size(), false);
}

// True only for an index that is within both the values and the stations and whose value is
// finite; a NaN anomaly counts as no value.
bool CorrectionMap::HasCorrection(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < Values().size() &&
           static_cast<std::size_t>(i) < data_.stations.size() &&
           std::isfinite(Values()[static_cast<std::size_t>(i)]);
}

// Expects a valid station index; without names, the station's number is shown instead.
QString CorrectionMap::StationName(int station) const {
    const auto i = static_cast<std::size_t>(station);
    if (i < data_.names.size()) return QString::fromStdString(data_.names[i]);
    return QString::number(data_.stations[i].nr);
}

bool CorrectionMap::IsOutlier(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < scale_.outliers.size() &&
           scale_.outliers[static_cast<std::size_t>(i)];
}

int CorrectionMap::OutlierCount() const {
    return static_cast<int>(std::count(scale_.outliers.begin(), scale_.outliers.end(), true));
}

// Diverging: a negative v maps into 0..0.5 by scale_.low and a positive one into 0.5..1 by
// scale_.high, so zero is white. With low -2 and high 4, v -1 gives t 0.25 and v 2 gives 0.75.
// Sequential: the position is linear between low and high, and Ramp clamps values outside that
// range.
QColor CorrectionMap::CorrectionColour(double v) const {
    if (scale_.diverging) {
        const double t = v < 0 ? 0.5 * (1 - v / scale_.low) : 0.5 + 0.5 * v / scale_.high;
        return Ramp(kDiverging, t);
    }
    return Ramp(kSequential, (v - scale_.low) / (scale_.high - scale_.low));
}

QColor CorrectionMap::HeightColour(double z) const {
    // A flat height range, or one that never got a finite value, gets the middle tint instead of a
    // division by zero.
    if (!(zmax_ > zmin_)) return Ramp(kHeightTints, 0.5);
    return Ramp(kHeightTints, (z - zmin_) / (zmax_ - zmin_));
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
// Magenta: in neither colour scale nor the height tints.
QColor CorrectionMap::HeightMarkColour() {
    return QColor(220, 0, 200);
}

// Dark teal: in neither colour scale nor the height tints, and apart from the outliers' blue.
QColor CorrectionMap::PartlyOnTerrainColour() {
    return QColor(0, 128, 120);
}

bool CorrectionMap::WithoutTriangles(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < withoutTriangles_.size() &&
           withoutTriangles_[static_cast<std::size_t>(i)];
}

int CorrectionMap::WithoutTrianglesCount() const {
    return static_cast<int>(std::count(withoutTriangles_.begin(), withoutTriangles_.end(), true));
}

bool CorrectionMap::OffTerrainHeight(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < offTerrainHeight_.size() &&
           offTerrainHeight_[static_cast<std::size_t>(i)];
}

int CorrectionMap::OffTerrainHeightCount() const {
    return static_cast<int>(std::count(offTerrainHeight_.begin(), offTerrainHeight_.end(), true));
}

bool CorrectionMap::PartlyOnTerrain(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < partlyOnTerrain_.size() &&
           partlyOnTerrain_[static_cast<std::size_t>(i)];
}

int CorrectionMap::PartlyOnTerrainCount() const {
    return static_cast<int>(std::count(partlyOnTerrain_.begin(), partlyOnTerrain_.end(), true));
}

// nullopt for an index outside the stations or the list, for a missing value and for a non-finite
// one.
std::optional<double> CorrectionMap::HeightDifference(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= data_.heightDifferences.size() ||
        static_cast<std::size_t>(i) >= data_.stations.size()) {
        return std::nullopt;
    }
    const std::optional<double>& dz = data_.heightDifferences[static_cast<std::size_t>(i)];
    if (!dz || !std::isfinite(*dz)) return std::nullopt;
    return dz;
}

int CorrectionMap::Decimals(double step) {
    return DecimalsOf(step);
}

std::vector<double> CorrectionMap::Ticks(double from, double to, int count) {
    return RoundTicks(from, to, count);
}

// Gives the title and legend texts with their boxes in the figure's pixels, built with the same
// Title and Legend calls and offsets as Draw, so the two must change together.
std::vector<CorrectionMap::Text> CorrectionMap::Texts(const Layout& layout) const {
    std::vector<Text> texts;
    // An empty frame gives no texts, matching Draw, which then paints only the paper.
    if (layout.frame.isEmpty()) return texts;
    for (const TextLine& n :
         Title(layout.textHeight, layout.picture.width() - 2 * layout.textHeight).lines)
        texts.push_back({n.text, n.Box().translated(layout.titleAt)});
    for (const LegendBlock& b : Legend(layout, ColourBarLength(layout))) {
        for (const TextLine& n : b.lines)
            texts.push_back({n.text, n.Box().translated(b.corner + b.origin)});
    }
    return texts;
}

// Paints in a fixed order: paper, title, map background, terrain and then stations clipped to the
// frame, the frame line, the coordinates and the legend. The outer save and restore leave the
// caller's painter as it was.
void CorrectionMap::Draw(QPainter& p, QSizeF size) const {
    p.save();
    p.fillRect(QRectF(QPointF(0, 0), size), Paper());
    const Layout layout = LayoutAt(size);
    if (layout.frame.isEmpty()) {
        p.restore();
        return;
    }
    for (const TextLine& n : Title(layout.textHeight, size.width() - 2 * layout.textHeight).lines)
        n.Draw(p, layout.titleAt);
    p.fillRect(layout.frame, MapBackground());
    // The clip is undone before the frame line, coordinates and legend are drawn, since those lie
    // on or outside the frame.
    p.save();
    p.setClipRect(layout.frame);
    DrawTerrain(p, layout);
    DrawStations(p, layout);
    p.restore();
    // Antialiasing is turned off so that the one-pixel frame line stays sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(layout.frame);
    DrawCoordinates(p, layout);
    for (const LegendBlock& b : Legend(layout, ColourBarLength(layout))) {
        const QPointF o = b.corner + b.origin;
        if (b.draw) b.draw(p, o);
        for (const TextLine& n : b.lines)
            n.Draw(p, o);
    }
    p.restore();
}

// Renders the figure at the given pixel size; an empty size or an image that cannot be allocated
// gives a null image.
QImage CorrectionMap::Image(QSize size) const {
    if (size.isEmpty()) return QImage();
    // No alpha channel is needed, because Draw fills the whole image with the paper colour first.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return image;
    QPainter p(&image);
    Draw(p, QSizeF(size));
    p.end();
    return image;
}

// Finds the station whose dot centre is nearest the pixel within the dot radius plus slack, or -1
// if none. Squared distances avoid square roots: with a dot radius of 4 and slack 2, best starts
// at 36, so the hit distance is up to 6 px.
int CorrectionMap::StationAt(const Layout& layout, QPointF pixel, double slack) const {
    int nearest = -1;
    double best = (layout.dotRadius + slack) * (layout.dotRadius + slack);
    for (std::size_t i = 0; i < data_.stations.size(); ++i) {
        const QPointF c = layout.Pixel(data_.stations[i].x, data_.stations[i].y);
        const double dx = c.x() - pixel.x(), dy = c.y() - pixel.y();
        const double d = dx * dx + dy * dy;
        // With the test <=, a later station at the same distance wins the tie.
        if (d <= best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

}  // namespace kestrum
