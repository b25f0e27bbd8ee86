// The stations on the map: their symbols, the most telling on top, and their numbers placed
// clear of each other.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>

#include <QPainterPath>

#include "map/MapDrawing.h"

namespace kestrum {

using namespace mapdrawing;

namespace {

// Text with a light halo, readable on any terrain colour.
void HaloText(QPainter& p, QPointF pos, const QString& t, const QFont& f, const QColor& colour,
              double halo) {
    QPainterPath path;
    path.addText(pos, f, t);
    p.strokePath(
        path, QPen(QColor(255, 255, 255, 220), halo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, colour);
}

QFont NumberFont(double f, bool outlier, bool withoutTriangles) {
    return outlier ? MapFont(f * 0.78, true) : MapFont(f * 0.72, withoutTriangles);
}

bool CoversCircle(const QRectF& r, QPointF c, double radius) {
    const double dx = c.x() - std::clamp(c.x(), r.left(), r.right());
    const double dy = c.y() - std::clamp(c.y(), r.top(), r.bottom());
    return dx * dx + dy * dy < radius * radius;
}

double DistanceToSegment(QPointF c, const QLineF& l) {
    const QPointF d = l.p2() - l.p1();
    const double dd = QPointF::dotProduct(d, d);
    const double t = dd > 0 ? std::clamp(QPointF::dotProduct(c - l.p1(), d) / dd, 0.0, 1.0) : 0;
    const QPointF q = l.p1() + t * d - c;
    return std::hypot(q.x(), q.y());
}

bool SegmentMeets(const QLineF& l, const QRectF& r) {
    if (l.isNull()) return false;
    if (r.contains(l.p1()) || r.contains(l.p2())) return true;
    const QLineF sides[4] = {{r.topLeft(), r.topRight()},
                             {r.topRight(), r.bottomRight()},
                             {r.bottomRight(), r.bottomLeft()},
                             {r.bottomLeft(), r.topLeft()}};
    return std::any_of(std::begin(sides), std::end(sides), [&l](const QLineF& b) {
        return l.intersects(b, nullptr) == QLineF::BoundedIntersection;
    });
}

QRectF BoundsOf(const QRectF& r, const QLineF& l) {
    return l.isNull() ? r : r.united(QRectF(l.p1(), l.p2()).normalized());
}

// Boxes sorted into square cells, to find what lies near a box without looking at all.
class BoxGrid {
  public:
    BoxGrid(const QRectF& area, double cell) : area_(area) {
        nx_ = std::clamp(static_cast<int>(std::ceil(area.width() / cell)), 1, 256);
        ny_ = std::clamp(static_cast<int>(std::ceil(area.height() / cell)), 1, 256);
        bx_ = std::max(area.width() / nx_, 1e-9);
        by_ = std::max(area.height() / ny_, 1e-9);
        cells_.resize(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_));
    }
    void Add(const QRectF& r, int id) {
        Cells(r, [&](std::vector<int>& k) { k.push_back(id); });
    }
    // Calls f(id) for what shares a cell with r; an id may come more than once.
    template <class F>
    void Visit(const QRectF& r, F&& f) {
        Cells(r, [&](std::vector<int>& k) {
            for (int id : k)
                f(id);
        });
    }

  private:
    template <class F>
    void Cells(const QRectF& r, F&& f) {
        auto column = [this](double x) {
            return std::clamp(static_cast<int>(std::floor((x - area_.left()) / bx_)), 0, nx_ - 1);
        };
        auto row = [this](double y) {
            return std::clamp(static_cast<int>(std::floor((y - area_.top()) / by_)), 0, ny_ - 1);
        };
        const int x0 = column(r.left()), x1 = column(r.right());
        const int y0 = row(r.top()), y1 = row(r.bottom());
        for (int j = y0; j <= y1; ++j) {
            for (int i = x0; i <= x1; ++i)
                f(cells_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) +
                         static_cast<std::size_t>(i)]);
        }
    }
    QRectF area_;
    int nx_ = 1, ny_ = 1;
    double bx_ = 1, by_ = 1;
    std::vector<std::vector<int>> cells_;
};

}  // namespace

double CorrectionMap::SymbolReach(int i, double r) const {
    // Out to the outer edge of the white halo each symbol is drawn with.
    if (WithoutTriangles(i)) return (0.9 * r + std::max(3.0, 0.54 * r) / 2) * std::numbers::sqrt2;
    if (IsOutlier(i)) return r * (1.9 + 0.375);
    if (PartlyOnTerrain(i)) {
        return r * kPartialRing + (std::max(1.5, r * 0.28) + std::max(1.5, r * 0.2)) / 2;
    }
    return r + std::max(1.0, r * 0.18) / 2;
}

double CorrectionMap::HeightMarkRadius(const Layout& layout) {
    return std::max(3.5, layout.dotRadius * 0.9);
}

QPointF CorrectionMap::HeightMarkCentre(const Layout& layout, int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= data_.stations.size()) return {};
    const TDanePunktu& s = data_.stations[static_cast<std::size_t>(i)];
    // Up and left of the symbol, clear of it (halo included), away from where the station's
    // own number is tried first.
    const double t = HeightMarkRadius(layout);
    const double d = SymbolReach(i, layout.dotRadius) + std::max(1.5, t * 0.3) + 0.97 * t;
    return layout.Pixel(s.x, s.y) - QPointF(d, d) / std::numbers::sqrt2;
}

void CorrectionMap::DrawStations(QPainter& p, const Layout& layout) const {
    const double r = layout.dotRadius;
    const int n = static_cast<int>(data_.stations.size());
    // Larger corrections on top; stations without triangles above them, outliers over all.
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        const TDanePunktu& s = data_.stations[static_cast<std::size_t>(i)];
        if (std::isfinite(s.x) && std::isfinite(s.y)) order.push_back(i);
    }
    auto rank = [this](int i) {
        if (IsOutlier(i)) return kInf;
        if (WithoutTriangles(i)) return std::numeric_limits<double>::max();
        if (!HasCorrection(i)) return -kInf;
        const double v = Values()[static_cast<std::size_t>(i)];
        return std::abs(scale_.diverging ? v : v - scale_.low);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });

    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i : order) {
        const TDanePunktu& s = data_.stations[static_cast<std::size_t>(i)];
        const QPointF c = layout.Pixel(s.x, s.y);
        if (WithoutTriangles(i)) {
            CrossedSquare(p, c, r * 0.9);
            continue;
        }
        if (IsOutlier(i)) Ring(p, c, r);
        if (PartlyOnTerrain(i)) PartialRing(p, c, r);
        if (HasCorrection(i)) {
            Dot(p, c, r, CorrectionColour(Values()[static_cast<std::size_t>(i)]));
        } else {
            p.setPen(QPen(QColor(110, 110, 110), std::max(1.0, r * 0.25)));
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(c, r, r);
        }
    }
    // Over every symbol, so that no neighbour hides one.
    const double t = HeightMarkRadius(layout);
    for (int i : order) {
        if (!OffTerrainHeight(i)) continue;
        const std::optional<double> dz = HeightDifference(i);
        HeightMark(p, HeightMarkCentre(layout, i), t, !dz || *dz >= 0);
    }

    const double f = layout.textHeight;
    const double halo = f * 0.28;
    for (const Label& label : Labels(layout)) {
        if (!label.leader.isNull()) {
            p.setPen(QPen(QColor(255, 255, 255, 220), std::max(3.0, f * 0.2), Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(label.leader);
            p.setPen(QPen(NumberColour(true, false), std::max(1.0, f * 0.07), Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(label.leader);
        }
        const bool without = WithoutTriangles(label.station);
        const QFont font = NumberFont(f, label.outlier, without);
        const QFontMetricsF fm(font);
        HaloText(p, QPointF(label.box.left() + halo / 2, label.box.top() + halo / 2 + fm.ascent()),
                 label.text, font, NumberColour(label.outlier, without), halo);
    }
}

std::vector<CorrectionMap::Label> CorrectionMap::Labels(const Layout& layout) const {
    std::vector<Label> labels;
    if (layout.frame.isEmpty()) return labels;
    const double r = layout.dotRadius, f = layout.textHeight, halo = f * 0.28;
    const QRectF& area = layout.frame;
    const int n = static_cast<int>(data_.stations.size());

    // What each symbol keeps clear around it. Rings, crossed squares and height marks must
    // stay whole; an ordinary dot had better stay uncovered, but may give way to an
    // outlier's number. Station i's height mark is entry n + i.
    struct Clearance {
        QPointF c;
        double r = 0;
        bool hard = false;
    };
    std::vector<Clearance> clearances(2 * static_cast<std::size_t>(n));
    std::vector<int> outliers, without, offHeight, others;
    const double markReach = HeightMarkRadius(layout) * 1.25;
    const double cell = std::max(r * 6, f * 2.5);
    BoxGrid symbolGrid(area, cell);
    for (int i = 0; i < n; ++i) {
        const TDanePunktu& s = data_.stations[static_cast<std::size_t>(i)];
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        const QPointF c = layout.Pixel(s.x, s.y);
        if (!area.contains(c)) continue;  // clipped away
        Clearance& k = clearances[static_cast<std::size_t>(i)];
        k.c = c;
        k.r = IsOutlier(i)          ? r * 2.35
              : WithoutTriangles(i) ? r * 1.75
              : PartlyOnTerrain(i)  ? SymbolReach(i, r)
                                    : r * 1.15;
        k.hard = IsOutlier(i) || WithoutTriangles(i) || PartlyOnTerrain(i);
        symbolGrid.Add(QRectF(c.x() - k.r, c.y() - k.r, 2 * k.r, 2 * k.r), i);
        (IsOutlier(i)          ? outliers
         : WithoutTriangles(i) ? without
         : OffTerrainHeight(i) ? offHeight
                               : others)
            .push_back(i);
        if (OffTerrainHeight(i)) {
            Clearance& m = clearances[static_cast<std::size_t>(n + i)];
            m = {HeightMarkCentre(layout, i), markReach, true};
            symbolGrid.Add(QRectF(m.c.x() - m.r, m.c.y() - m.r, 2 * m.r, 2 * m.r), n + i);
        }
    }
    // Who is numbered, in turn: outliers from the farthest off the scale, then stations
    // without triangles while there are few of them (many mean a radius too small, which
    // the squares show without numbers), then, on the same terms, stations off the
    // terrain's height, then the rest when there are few stations.
    auto pastScale = [this](int i) {
        const double v = Values()[static_cast<std::size_t>(i)];
        return std::max(v - scale_.high, scale_.low - v);
    };
    std::stable_sort(outliers.begin(), outliers.end(),
                     [&](int a, int b) { return pastScale(a) > pastScale(b); });
    std::vector<int> queue = outliers;
    if (n <= 60 || without.size() <= 30) queue.insert(queue.end(), without.begin(), without.end());
    if (n <= 60 || offHeight.size() <= 30) {
        queue.insert(queue.end(), offHeight.begin(), offHeight.end());
    }
    if (n <= 60) queue.insert(queue.end(), others.begin(), others.end());

    // Greedy placement, the most important first: eight places around the symbol, starting
    // up and right; for an outlier then sixteen directions further and further out, with a
    // line back to the ring. A number never covers another number or a ring or square; it
    // had better not cover a dot nor its line cross a symbol or another line, which count
    // against a place. A number that finds no place is left out rather than drawn over
    // another: its ring or square still marks the station and hovering names it.
    struct Direction {
        QPointF e;  // unit vector
        int out;
    };
    std::vector<Direction> directions;
    constexpr int kBeside[8][2] = {{1, -1}, {1, 0},  {1, 1},  {-1, -1},
                                   {-1, 0}, {-1, 1}, {0, -1}, {0, 1}};
    for (const auto& k : kBeside) {
        const double len = std::hypot(k[0], k[1]);
        directions.push_back({QPointF(k[0] / len, k[1] / len), 0});
    }
    for (int k = 1; k <= 6; ++k) {
        for (int j = 0; j < 16; ++j) {
            const double angle = std::numbers::pi / 4 - j * std::numbers::pi / 8;
            directions.push_back({QPointF(std::cos(angle), -std::sin(angle)), k});
        }
    }
    constexpr int kDotPenalty = 1, kCrossingPenalty = 4, kSymbolPenalty = 10;
    BoxGrid labelGrid(area, cell);
    std::vector<int> seen(clearances.size(), -1);
    int candidate = 0;
    for (int i : queue) {
        const bool outlier = IsOutlier(i), lacksTriangles = WithoutTriangles(i);
        const QFontMetricsF fm(NumberFont(f, outlier, lacksTriangles));
        const QString text = StationName(i);
        const double bw = fm.horizontalAdvance(text) + halo;
        const double bh = fm.ascent() + fm.descent() + halo;
        const Clearance& own = clearances[static_cast<std::size_t>(i)];
        const double step = std::max(bh, 2 * r);

        int least = std::numeric_limits<int>::max();
        Label chosen;
        for (const Direction& dir : directions) {
            if (dir.out > 0 && !outlier) break;
            const QPointF& e = dir.e;
            const QPointF a = own.c + e * (own.r + dir.out * step);
            // The box's side or corner nearest the symbol touches that point.
            const double x = e.x() > 0.3 ? a.x() : e.x() < -0.3 ? a.x() - bw : a.x() - bw / 2;
            const double y = e.y() > 0.3 ? a.y() : e.y() < -0.3 ? a.y() - bh : a.y() - bh / 2;
            const QRectF box(x, y, bw, bh);
            if (!area.contains(box)) continue;
            const QLineF leader = dir.out > 0 ? QLineF(own.c + e * own.r, a) : QLineF();
            const QRectF reach = BoundsOf(box, leader);

            bool blocked = false;
            int penalty = 0;
            labelGrid.Visit(reach, [&](int j) {
                const Label& q = labels[static_cast<std::size_t>(j)];
                blocked = blocked || q.box.intersects(box) || SegmentMeets(q.leader, box) ||
                          SegmentMeets(leader, q.box);
                if (!leader.isNull() && !q.leader.isNull() &&
                    leader.intersects(q.leader, nullptr) == QLineF::BoundedIntersection) {
                    penalty += kCrossingPenalty;
                }
            });
            if (blocked) continue;
            ++candidate;
            symbolGrid.Visit(reach, [&](int j) {
                if (j == i || seen[static_cast<std::size_t>(j)] == candidate) return;
                seen[static_cast<std::size_t>(j)] = candidate;
                const Clearance& q = clearances[static_cast<std::size_t>(j)];
                if (CoversCircle(box, q.c, q.r)) {
                    blocked = blocked || q.hard;
                    penalty += kDotPenalty;
                } else if (!leader.isNull() && DistanceToSegment(q.c, leader) < q.r) {
                    penalty += q.hard ? kSymbolPenalty : kDotPenalty;
                }
            });
            if (blocked || penalty >= least) continue;
            least = penalty;
            chosen = {i, box, text, outlier, leader};
            if (penalty == 0) break;
        }
        // Over ordinary dots only an outlier's number, or the number of a station without
        // triangles or off the terrain's height beside its symbol.
        if (least == std::numeric_limits<int>::max() ||
            (least > 0 && !(outlier || lacksTriangles || OffTerrainHeight(i)))) {
            continue;
        }
        labelGrid.Add(BoundsOf(chosen.box, chosen.leader), static_cast<int>(labels.size()));
        labels.push_back(chosen);
    }
    return labels;
}

}  // namespace kestrum
