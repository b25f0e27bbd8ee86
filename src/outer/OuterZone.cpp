// The outer zone: the regional raster's pyramid of block moments (RegionalDem.cpp) walked
// from the top for each station.
//
// Why moments and not block means: a far block acts through the squared height of its
// terrain over the measuring point, u = (g - st)^2, and through where that mass sits. The
// mean height alone gets u's mean wrong by the block's variance, which is large exactly in
// rough terrain. The moments of the TIN (int z, int z^2 and their products with the offset
// from the block's centre up to degree four) are exact for the piecewise-linear surface,
// merge exactly from children to parents, and give u's mean, its dipole and its quadrupole
// for any station and any curvature lowering, so a block as one flat prism at the height of
// that mean, plus the dipole and quadrupole terms, is wrong only by the terms that
// BlockMoments.cpp bounds. int z^3, int z^4 and int z^3 x, y give int u^2 as well, so the
// kernel's second order in u is computed too, and only what lies beyond it bounded.
//
// Error budget: every block that is whole (all squares valid) and lies between the two
// polygons is a candidate element with a conservative bound on its error; so is a whole
// block crossing the outer polygon, as its part within the polygon laid flat (far from the
// station the circle's squares would otherwise cost more than all the rest), and so is a
// single square of the grid, from its corners. Blocks crossing the inner polygon (with a
// footprint: reaching into the reading radius) or holding nodata are opened, down to
// triangles, which are exact and clipped against the polygons
// (and less the footprint's part; with a tolerance, a triangle crossing one polygon goes
// to the region kernel whole, less its part within the inner polygon, or as its part within
// the outer one, instead of a fan of pieces for every wedge it crosses). Then the
// candidate with the largest bound is opened, again and again, until the bounds add up to
// no more than the tolerance (less a tenth for rounding): the tolerance goes where it saves
// the most elements, instead of being shared out by area, which would starve the rings near
// the station, whose blocks must be small. Ties are broken by position, so the elements and
// their sum depend on nothing but the inputs.
#include "outer/OuterZone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gravity/Constants.h"
#include "gravity/Prism.h"
#include "gravity/Region.h"
#include "outer/AnnulusClip.h"
#include "outer/BlockMoments.h"
#include "outer/Footprint.h"
#include "outer/OuterMedia.h"
#include "outer/RegionalDemState.h"

namespace kestrum {

using outer::kBase;
using outer::kTile;
using outer::Moments;
using outer::Tile;

namespace {

// Sums many terms of both signs without losing the small ones (Neumaier).
struct Sum {
    double s = 0, c = 0;
    void Add(double v) {
        const double t = s + v;
        c += std::fabs(s) >= std::fabs(v) ? (s - t) + v : (v - t) + s;
        s = t;
    }
    double Value() const { return s + c; }
};

// Levels 1..L of a window of cells holding nx x ny blocks of level L: the window is

using outer::Annulus;
using outer::ClipPoint;
using outer::Footprint;

// One station's evaluation.
class Walk {
  public:
    Walk(const RegionalDem::State& s, const TDanePunktu& st, double rho,
         const OuterZoneSettings& set, const InnerFootprint* inner = nullptr,
         const OuterMedia* media = nullptr)
        : s_(s),
          set_(set),
          media_(media),
          rho_(rho),
          zp_(st.z + st.st),
          zzp_(st.z),
          ann_(inner != nullptr ? 0.0 : set.innerRadius, set.outerRadius) {
        if (inner != nullptr) {
            // The zone is the outer polygon less the ground the inner triangles cover.
            std::vector<RegionEdge> edges;
            edges.reserve(inner->edges.size());
            for (const RegionEdge& e : inner->edges)
                edges.push_back({e.x0 - st.x, e.y0 - st.y, e.x1 - st.x, e.y1 - st.y});
            footprint_.emplace(std::move(edges));
            covered_ = inner->area;
        }
        // Positions relative to the station.
        ox_ = s.x0 - st.x;
        oy_ = s.y0 - st.y;
        sx_ = st.x;
        sy_ = st.y;
        kappa_ = set.curvature ? 1 / (2 * set.earthRadius) : 0;
        const double c2 = s.dx * s.dx + s.dy * s.dy;
        shift_ = kappa_ * c2 / 6;
        bumpMax_ = kappa_ * c2 / 4;
        tol_ = 0.9 * set.tolerance / G;
    }

    void Run() {
        const int top = s_.top;
        const int nx = s_.lnx[static_cast<std::size_t>(top)];
        const int ny = s_.lny[static_cast<std::size_t>(top)];
        for (int J = 0; J < ny; ++J)
            for (int I = 0; I < nx; ++I)
                Visit(top, I, J);
        // Open the block with the largest bound until the bounds fit the tolerance. Ties go
        // by position, so the result does not depend on anything but the inputs.
        while (total_ > tol_ && !heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), Less);
            const Candidate c = heap_.back();
            heap_.pop_back();
            total_ -= c.bound;
            if (total_ <= tol_) {
                // Re-add what is left exactly: the running total may have drifted.
                total_ = 0;
                for (const Candidate& k : heap_)
                    total_ += k.bound;
            }
            Open(c.level, c.I, c.J);
        }
        // The heap's order follows from the inputs alone (ties go by position), and so does
        // the order of the sum.
        for (const Candidate& c : heap_) {
            if (c.partial) {
                PartialElement(BoxOf(c.level, c.I, c.J), c.level, c.I, c.J, c.model);
                bound_.Add(c.bound);
                continue;
            }
            if (c.clipped) {
                ClippedElement(BoxOf(c.level, c.I, c.J), c.model);
                bound_.Add(c.bound);
                continue;
            }
            if (c.sea) {
                SeaElement(BoxOf(c.level, c.I, c.J), c.level, c.model);
            } else {
                Element(BoxOf(c.level, c.I, c.J), c.model);
            }
            bound_.Add(c.bound);
        }
        heap_.clear();
    }

    OuterZoneResult Result() const {
        OuterZoneResult r;
        // Without water exactly as it always was.
        r.mgal = water_.Value() == 0 ? sum_.Value() * G : (sum_.Value() + water_.Value()) * G;
        r.water = water_.Value() * G;
        // A share: the polygons' area may pass the annulus' by rounding.
        const double zone = ann_.Area() - covered_;
        r.coverage = zone > 0 ? std::clamp(area_.Value() / zone, 0.0, 1.0) : 0;
        r.errorBound = bound_.Value() * G;
        r.blocks = blocks_;
        r.triangles = triangles_;
        r.elements = blocks_ + triangles_;
        return r;
    }

    // The block's model and its triangles' sum, for the tests.
    OuterZoneBlockCheck Check(int level, int I, int J) {
        OuterZoneBlockCheck c;
        if (level < 0 || level > s_.top || I < 0 || J < 0 ||
            (level == 0 && (I >= s_.nsx || J >= s_.nsy)) ||
            (level > 0 && (I >= s_.lnx[static_cast<std::size_t>(level)] ||
                           J >= s_.lny[static_cast<std::size_t>(level)])))
            return c;
        Box b = BoxOf(level, I, J);
        Moments square;
        if (level == 0) square = SquareMoments(I, J);
        const Moments& m = level == 0 ? square : Fetch(level, I, J);
        const bool clipped = b.rmax > ann_.SafeMax();
        const bool partial = m.squares != (std::int64_t{1} << (2 * level));
        if ((partial && (clipped || m.squares == 0)) || !(b.rmin >= ann_.SafeMin()) ||
            !(b.rmin < set_.outerRadius) || !(b.rmin > 0))
            return c;
        c.usable = true;
        const outer::BlockModel model = outer::ModelBlock(m, Setting(b));
        Sum before = sum_;
        sum_ = Sum{};
        c.partial = partial;
        if (partial) {
            const outer::PartialModel part =
                outer::ModelPartial(m, Setting(b), CellArea(), zzp_ - zp_);
            PartialElement(b, level, I, J, Terms(part));
            c.bound = std::fabs(rho_) * part.bound * G;
        } else if (clipped) {
            Terms part(model);
            c.bound = ClippedBound(b, model, part.dipole) * G;
            ClippedElement(b, part);
        } else {
            Element(b, model);
            c.bound = std::fabs(rho_) * model.bound * G;
        }
        c.model = sum_.Value() * G;
        sum_ = Sum{};
        const double keep = tol_;
        tol_ = 0;
        if (level == 0) {
            Square(I, J);
        } else {
            Visit(level, I, J);
        }
        tol_ = keep;
        c.full = sum_.Value() * G;
        sum_ = before;
        return c;
    }

  private:
    // What an element needs of its block's model: the heap moves candidates about, so they
    // carry no more.
    // For a block with nodata, dipole and second hold its valid squares' centroid instead.
    struct Terms {
        double ubar, dipole, second;
        Terms(const outer::BlockModel& m) : ubar(m.ubar), dipole(m.dipole), second(m.second) {}
        Terms(const outer::PartialModel& m) : ubar(m.ubar), dipole(m.cx), second(m.cy) {}
    };

    struct Box {
        double x0, x1, y0, y1;  // extent from the station
        double rmin, rmax;
    };

    Box BoxOf(int level, int I, int J) const {
        const double sx = std::ldexp(s_.dx, level), sy = std::ldexp(s_.dy, level);
        // Square i spans the cell centres i and i + 1.
        const double xa = ox_ + I * sx, xb = xa + sx;
        const double ya = oy_ + J * sy, yb = ya + sy;
        Box b{std::min(xa, xb), std::max(xa, xb), std::min(ya, yb), std::max(ya, yb), 0, 0};
        const double nx = b.x0 > 0 ? b.x0 : (b.x1 < 0 ? -b.x1 : 0);
        const double ny = b.y0 > 0 ? b.y0 : (b.y1 < 0 ? -b.y1 : 0);
        b.rmin = std::sqrt(nx * nx + ny * ny);
        const double fx = std::max(-b.x0, b.x1), fy = std::max(-b.y0, b.y1);
        b.rmax = std::sqrt(fx * fx + fy * fy);
        return b;
    }

    outer::BlockSetting Setting(const Box& b) const {
        outer::BlockSetting t;
        t.cx = 0.5 * (b.x0 + b.x1);
        t.cy = 0.5 * (b.y0 + b.y1);
        t.lx = b.x1 - b.x0;
        t.ly = b.y1 - b.y0;
        t.rmin = b.rmin;
        t.rmax = b.rmax;
        t.zp = zp_ - s_.zref;
        t.kappa = kappa_;
        t.shift = shift_;
        t.bumpMax = bumpMax_;
        return t;
    }

    const Tile& TileOf(int ti, int tj) {
        const long long key = static_cast<long long>(tj) * s_.tilesX + ti;
        if (lastKey_ == key) return *last_;
        // Kept in key order: a station holds tens of tiles and asks for one at every fine
        // block and square.
        auto at = std::lower_bound(tiles_.begin(), tiles_.end(), key,
                                   [](const auto& e, long long k) { return e.first < k; });
        if (at == tiles_.end() || at->first != key)
            at = tiles_.emplace(at, key, s_.GetTile(ti, tj));
        lastKey_ = key;
        last_ = at->second.get();
        return *last_;
    }

    const Moments& Fetch(int level, int I, int J) {
        if (level >= kBase) return s_.Pyramid(level, I, J);
        const int side = kTile >> level;
        const int ti = I / side, tj = J / side;
        return TileOf(ti, tj).At(level, I - ti * side, J - tj * side);
    }

    // A block whole and within the polygons becomes a candidate element with its bound;
    // any other is opened.
    void Visit(int level, int I, int J) {
        const Box b = BoxOf(level, I, J);
        if (b.rmin >= set_.outerRadius) return;
        if (footprint_) {
            // Within the reading radius, what the inner triangles cover whole is theirs.
            if (b.rmin < set_.innerRadius &&
                footprint_->Covers(b.x0, b.x1, b.y0, b.y1) == Footprint::Overlap::Whole)
                return;
        } else if (b.rmax <= set_.innerRadius) {
            return;
        }
        const Moments& m = Fetch(level, I, J);
        if (m.squares == 0) return;
        const bool whole = m.squares == (std::int64_t{1} << (2 * level));
        // A block that may hold water or another density is no single flat prism; one under
        // the sea is two, when within the outer polygon.
        const OuterMedia::Kind kind = media_ ? media_->KindOf(level, I, J) : OuterMedia::Kind::Rock;
        const bool sea = kind == OuterMedia::Kind::Sea && b.rmax <= ann_.SafeMax();
        if (tol_ > 0 && whole && b.rmin >= ann_.SafeMin() && b.rmin > 0 &&
            b.rmin >= set_.innerRadius && (kind == OuterMedia::Kind::Rock || sea)) {
            const outer::BlockModel model = outer::ModelBlock(m, Setting(b));
            double bound = std::fabs(rho_) * model.bound;
            const bool clipped = b.rmax > ann_.SafeMax();
            Terms terms(model);
            if (sea) {
                // The rock with rho - rho_w, the sea's surface with rho_w: each within its
                // model's bound.
                const double rhoWater = media_->Layers().waterDensity;
                const outer::BlockModel surface =
                    outer::ModelBlock(media_->SeaSurface(level), Setting(b));
                bound =
                    std::fabs(rho_ - rhoWater) * model.bound + std::fabs(rhoWater) * surface.bound;
            } else if (clipped) {
                bound = ClippedBound(b, model, terms.dipole);
            }
            if (std::isfinite(bound)) {
                heap_.push_back({bound, level, I, J, terms, clipped, sea, false});
                std::push_heap(heap_.begin(), heap_.end(), Less);
                total_ += bound;
                return;
            }
        }
        // A block with nodata within the polygons: its valid squares as one element, so that
        // a raster's edge or a hole in it is not summed square by square.
        if (tol_ > 0 && !whole && b.rmin >= ann_.SafeMin() && b.rmin > 0 &&
            b.rmin >= set_.innerRadius && b.rmax <= ann_.SafeMax() &&
            kind == OuterMedia::Kind::Rock) {
            const outer::PartialModel model =
                outer::ModelPartial(m, Setting(b), CellArea(), zzp_ - zp_);
            const double bound = std::fabs(rho_) * model.bound;
            if (std::isfinite(bound)) {
                heap_.push_back({bound, level, I, J, Terms(model), false, false, true});
                std::push_heap(heap_.begin(), heap_.end(), Less);
                total_ += bound;
                return;
            }
        }
        Open(level, I, J);
    }

    double CellArea() const { return std::fabs(s_.dx * s_.dy); }

    // A block with nodata as its valid squares' rock, flat at ubar, at their centroid.
    void PartialElement(const Box& b, int level, int I, int J, const Terms& model) {
        const Moments& m = Fetch(level, I, J);
        const double area = static_cast<double>(m.squares) * CellArea();
        const double cx = 0.5 * (b.x0 + b.x1) + model.dipole;
        const double cy = 0.5 * (b.y0 + b.y1) + model.second;
        sum_.Add(rho_ * outer::FlatAt(cx, cy, area, zzp_ - zp_, model.ubar));
        area_.Add(area);
        ++blocks_;
    }

    // A square of the grid whole and within the polygons is a candidate as a block is: near
    // the station, where blocks of two squares are still too coarse, one is often fine, at
    // a third of its two triangles' cost.
    void VisitSquare(int i, int j) {
        if (i >= s_.nsx || j >= s_.nsy) return;
        const Box b = BoxOf(0, i, j);
        if (tol_ > 0 && b.rmin >= ann_.SafeMin() && b.rmin > 0 && b.rmin >= set_.innerRadius &&
            b.rmin < set_.outerRadius && b.rmax <= ann_.SafeMax() &&
            (!media_ || media_->KindOf(1, i >> 1, j >> 1) == OuterMedia::Kind::Rock)) {
            const Moments m = SquareMoments(i, j);
            if (m.squares == 1) {
                const outer::BlockModel model = outer::ModelBlock(m, Setting(b));
                const double bound = std::fabs(rho_) * model.bound;
                if (std::isfinite(bound)) {
                    heap_.push_back({bound, 0, i, j, Terms(model), false, false, false});
                    std::push_heap(heap_.begin(), heap_.end(), Less);
                    total_ += bound;
                    return;
                }
            }
        }
        Square(i, j);
    }

    // A square's moments from its corners, as the tiles' first level takes them (none where a
    // corner is nodata).
    Moments SquareMoments(int i, int j) {
        Moments m;
        const int ti = i / kTile, tj = j / kTile;
        const Tile& t = TileOf(ti, tj);
        const int li = i - ti * kTile, lj = j - tj * kTile;
        const double znw = t.Z(li, lj), zne = t.Z(li + 1, lj);
        const double zsw = t.Z(li, lj + 1), zse = t.Z(li + 1, lj + 1);
        if (std::isnan(znw) || std::isnan(zne) || std::isnan(zsw) || std::isnan(zse)) return m;
        const double z0 = s_.zref;
        outer::AddSquare(m, znw - z0, zne - z0, zsw - z0, zse - z0, 0, 0, s_.dx, s_.dy);
        return m;
    }

    // The bound of a block crossing the outer polygon, evaluated as its part within; trend
    // gets what the element adds for u's plane over the part (0 where the bound without it
    // is the smaller).
    double ClippedBound(const Box& b, const outer::BlockModel& model, double& trend) {
        // The part within the outer polygon as a flat prism at ubar: phi moves by at
        // most rmin^-3 / 2 times |u - ubar|, whose integral over the part is at most
        // its area times du, or sqrt(part's area x the block's int (u - ubar)^2).
        // Or, phi_u taken at the centre and ubar, which moves over the block by at
        // most psi's range, on u - ubar = mean + beta.d + res (u's least-squares plane
        // over the block and its residual): the plane's integral over the part is
        // computed, and the residual's is minus that over the rest of the block, so at
        // most sqrt(the lesser area x int res^2); the second order in u is at most
        // 3/8 (rmin^2 + umin)^(-5/2) of int (u - ubar)^2. The smaller bound is taken.
        double part = 0, mx = 0, my = 0;  // the part's area and int d over it
        Part(b);
        outer::PolygonMoments(px_.data(), py_.data(), static_cast<int>(px_.size()),
                              0.5 * (b.x0 + b.x1), 0.5 * (b.y0 + b.y1), part, mx, my);
        const double A = (b.x1 - b.x0) * (b.y1 - b.y0);
        const double r3 = b.rmin * b.rmin * b.rmin;
        const double S = A * model.varu;
        const double S2 = S + A * model.mean * model.mean;  // int (u - ubar)^2
        const double lipschitz = 0.5 / r3 * std::min(model.du * part, std::sqrt(part * S));
        const auto psi = [&](double r2) { return 0.5 / std::pow(r2 + model.ubar, 1.5); };
        const double cx = 0.5 * (b.x0 + b.x1), cy = 0.5 * (b.y0 + b.y1);
        const double pc = psi(cx * cx + cy * cy);
        const double range = std::max(psi(b.rmin * b.rmin) - pc, pc - psi(b.rmax * b.rmax));
        const double sm = b.rmin * b.rmin + model.umin;
        const double plane = pc * (model.slopeX * mx + model.slopeY * my);
        const double centred =
            pc * (std::sqrt(std::max(0.0, std::min(part, A - part)) * model.res2) +
                  part * std::fabs(model.mean) +
                  model.slopeRounding * (std::fabs(mx) + std::fabs(my))) +
            16 * std::numeric_limits<double>::epsilon() * std::fabs(plane) +
            range * std::min(model.du * part, std::sqrt(part * S2)) +
            0.375 / (sm * sm * std::sqrt(sm)) * S2;
        trend = centred < lipschitz ? plane : 0;
        return std::fabs(rho_) * (std::min(lipschitz, centred) + model.perArea * part +
                                  outer::FlatCentroidBound(b.x1 - b.x0, b.y1 - b.y0, b.rmin,
                                                           zzp_ - zp_, model.ubar, part));
    }

    void Open(int level, int I, int J) {
        if (level == 0) {
            Square(I, J);
            return;
        }
        if (level == 1) {
            for (int bj = 0; bj < 2; ++bj)
                for (int ai = 0; ai < 2; ++ai)
                    VisitSquare(2 * I + ai, 2 * J + bj);
            return;
        }
        const int px = s_.lnx[static_cast<std::size_t>(level - 1)];
        const int py = s_.lny[static_cast<std::size_t>(level - 1)];
        if (level - 1 >= kBase) {
            // The pyramid is far larger than the caches and a block's children lie in two of
            // its rows: ask for all four before the first is needed.
            for (int bj = 0; bj < 2; ++bj)
                for (int ai = 0; ai < 2; ++ai) {
                    const int ci = 2 * I + ai, cj = 2 * J + bj;
                    if (ci < px && cj < py) {
                        const char* m =
                            reinterpret_cast<const char*>(&s_.Pyramid(level - 1, ci, cj));
                        for (std::size_t at = 0; at < sizeof(Moments); at += 64)
                            __builtin_prefetch(m + at);
                    }
                }
        }
        for (int bj = 0; bj < 2; ++bj)
            for (int ai = 0; ai < 2; ++ai) {
                const int ci = 2 * I + ai, cj = 2 * J + bj;
                if (ci < px && cj < py) Visit(level - 1, ci, cj);
            }
    }

    // The block as one flat prism at the model's height, plus its dipole and second order.
    void Element(const Box& b, const Terms& model) {
        sum_.Add(rho_ *
                 outer::FlatBlock(b.x0, b.x1, b.y0, b.y1, zzp_ - zp_, std::sqrt(model.ubar)));
        sum_.Add(rho_ * model.dipole);
        sum_.Add(rho_ * model.second);
        area_.Add((b.x1 - b.x0) * (b.y1 - b.y0));
        ++blocks_;
    }

    // A block under the sea: the rock as a dry block, and the water from the rock's model up
    // to the surface's, with the water's density.
    void SeaElement(const Box& b, int level, const Terms& model) {
        const outer::BlockModel surface = outer::ModelBlock(media_->SeaSurface(level), Setting(b));
        const double rock =
            outer::FlatBlock(b.x0, b.x1, b.y0, b.y1, zzp_ - zp_, std::sqrt(model.ubar)) +
            model.dipole + model.second;
        const double top =
            outer::FlatBlock(b.x0, b.x1, b.y0, b.y1, zzp_ - zp_, std::sqrt(surface.ubar)) +
            surface.dipole + surface.second;
        sum_.Add(rho_ * rock);
        water_.Add(media_->Layers().waterDensity * (top - rock));
        area_.Add((b.x1 - b.x0) * (b.y1 - b.y0));
        ++blocks_;
    }

    // The block's rectangle within the outer polygon (one convex piece) into px_, py_.
    void Part(const Box& b) {
        const ClipPoint quad[4] = {
            {b.x0, b.y0, 0}, {b.x1, b.y0, 0}, {b.x1, b.y1, 0}, {b.x0, b.y1, 0}};
        pts_.clear();
        ann_.Within(quad, 4, false, pts_);
        px_.clear();
        py_.clear();
        for (const ClipPoint& p : pts_) {
            px_.push_back(p.x);
            py_.push_back(p.y);
        }
    }

    // A block crossing the outer polygon: its part within, flat at the model's height, as its
    // area at its centroid (within FlatCentroidBound of the flat prism over the part: far
    // below the part's own bound at the rim, at a tenth of the region kernel's cost), and
    // the term of u's plane over the part that ClippedBound left in model.dipole.
    void ClippedElement(const Box& b, const Terms& model) {
        Part(b);
        ++blocks_;
        double area = 0;
        const double flat = outer::FlatCentroid(
            px_.data(), py_.data(), static_cast<int>(px_.size()), zzp_ - zp_, model.ubar, area);
        area_.Add(area);
        sum_.Add(rho_ * flat);
        sum_.Add(rho_ * model.dipole);
    }

    // The convex polygon in pts_ as the edges of a region; its area.
    double PartEdges() {
        edges_.clear();
        double area = 0;
        const std::size_t n = pts_.size();
        for (std::size_t k = 0; k < n; ++k) {
            const ClipPoint& a = pts_[k];
            const ClipPoint& c = pts_[(k + 1) % n];
            edges_.push_back({a.x, a.y, c.x, c.y});
            area += (a.x * c.y - a.y * c.x) / 2;
        }
        return area;
    }

    // A triangle crossing one of the polygons, with a tolerance: the whole triangle less its
    // part within the inner polygon, or its part within the outer one, through the region
    // kernel: the same ground as the clipped pieces (convex parts of convex shapes), in a
    // few edges instead of a fan of triangles for every wedge of the polygon it crosses.
    void Crossing(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, bool inner) {
        const ClipPoint tri[3] = {a, b, c};
        pts_.clear();
        ann_.Within(tri, 3, inner, pts_);
        const double part = PartEdges();
        const double whole = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        double dg = 0;
        if (inner) {
            if (part >= whole) return;  // wholly within the inner polygon
            AddPrismPair({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}, 0, 0, zp_, zzp_, rho_,
                         dg);
            ++triangles_;
            if (!edges_.empty()) {
                double within = 0;
                AddRegionPrismPair({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}, edges_, 0, 0,
                                   zp_, zzp_, rho_, within);
                dg -= within;
                ++triangles_;
            }
            area_.Add(whole - part);
        } else {
            if (edges_.empty()) return;
            AddRegionPrismPair({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}, edges_, 0, 0, zp_,
                               zzp_, rho_, dg);
            ++triangles_;
            area_.Add(part);
        }
        sum_.Add(dg);
    }

    void Square(int i, int j) {
        if (i >= s_.nsx || j >= s_.nsy) return;
        const int ti = i / kTile, tj = j / kTile;
        const Tile& t = TileOf(ti, tj);
        const int li = i - ti * kTile, lj = j - tj * kTile;
        const double znw = t.Z(li, lj), zne = t.Z(li + 1, lj);
        const double zsw = t.Z(li, lj + 1), zse = t.Z(li + 1, lj + 1);
        if (std::isnan(znw) || std::isnan(zne) || std::isnan(zsw) || std::isnan(zse)) return;
        const double xw = ox_ + i * s_.dx, xe = ox_ + (i + 1) * s_.dx;
        const double yn = oy_ + j * s_.dy, ys = oy_ + (j + 1) * s_.dy;
        const double r2[4] = {xw * xw + yn * yn, xe * xe + yn * yn, xw * xw + ys * ys,
                              xe * xe + ys * ys};
        const double rmax = std::sqrt(std::max({r2[0], r2[1], r2[2], r2[3]}));
        const Box b = BoxOf(0, i, j);
        if (b.rmin >= set_.outerRadius || (!footprint_ && rmax <= set_.innerRadius)) return;
        // Lowered by the curvature at each vertex.
        const ClipPoint nw{xw, yn, znw - kappa_ * r2[0]}, ne{xe, yn, zne - kappa_ * r2[1]};
        const ClipPoint sw{xw, ys, zsw - kappa_ * r2[2]}, se{xe, ys, zse - kappa_ * r2[3]};
        const Raw upper{{nw.x, ne.x, se.x}, {nw.y, ne.y, se.y}, {znw, zne, zse}};
        const Raw lower{{nw.x, se.x, sw.x}, {nw.y, se.y, sw.y}, {znw, zse, zsw}};
        if (footprint_ && b.rmin < set_.innerRadius) {
            Uncovered(nw, ne, se, upper);
            Uncovered(nw, se, sw, lower);
            return;
        }
        const bool beyondInner = b.rmin >= ann_.SafeMin(), withinOuter = rmax <= ann_.SafeMax();
        if (beyondInner && withinOuter) {
            if (media_) {
                WholeTriangle(nw, ne, se, upper);
                WholeTriangle(nw, se, sw, lower);
            } else {
                Triangle(nw, ne, se);
                Triangle(nw, se, sw);
            }
            area_.Add(std::fabs(s_.dx * s_.dy));
            return;
        }
        // Where water or another density may be, the crossing triangles keep their pieces,
        // each with its own medium.
        const bool plain = !media_ || media_->KindOf(1, i >> 1, j >> 1) == OuterMedia::Kind::Rock;
        if (tol_ > 0 && plain && beyondInner != withinOuter) {
            Crossing(nw, ne, se, withinOuter);
            Crossing(nw, se, sw, withinOuter);
            return;
        }
        Clipped(nw, ne, se, upper);
        Clipped(nw, se, sw, lower);
    }

    // A regional triangle before the curvature lowers it, relative to the station: where its
    // pieces' centroids are wet is decided on the terrain's own heights, as the inner
    // triangles' are.
    struct Raw {
        Tmatrix3 x, y, z;
        double HeightAt(double px, double py) const {
            const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
            const double dx = px - x[0], dy = py - y[0];
            const double l1 = (dx * (y[2] - y[0]) - dy * (x[2] - x[0])) / det;
            const double l2 = ((x[1] - x[0]) * dy - (y[1] - y[0]) * dx) / det;
            return z[0] + l1 * (z[1] - z[0]) + l2 * (z[2] - z[0]);
        }
    };

    // The rock's density and the water surface (NaN: dry) at a centroid on the ground at
    // height z.
    struct Medium {
        double rho, level;
    };
    Medium MediumAt(double x, double y, double z) const {
        const Media& m = media_->Layers();
        const double ax = x + sx_, ay = y + sy_;
        Medium md{m.DensityAt(ax, ay), std::numeric_limits<double>::quiet_NaN()};
        if (m.HasWater()) {
            if (const std::optional<double> level = m.LevelOver(ax, ay, z)) md.level = *level;
        }
        return md;
    }

    // The water between a triangle and the surface at the heights ww over its corners.
    void Water(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, const Tmatrix3& ww) {
        double dg = 0;
        AddWaterPrisms({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}, ww, 0, 0, zp_,
                       media_->Layers().waterDensity, dg);
        water_.Add(dg);
    }

    // A whole triangle of the grid: its own density, and the surface at its corners lowered
    // as they are.
    void WholeTriangle(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, const Raw& raw) {
        const Medium md = MediumAt((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3,
                                   (raw.z[0] + raw.z[1] + raw.z[2]) / 3);
        Prism(a, b, c, md.rho);
        ++triangles_;
        if (std::isnan(md.level)) return;
        Tmatrix3 ww;
        const ClipPoint* p[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k)
            ww[k] = md.level - kappa_ * (p[k]->x * p[k]->x + p[k]->y * p[k]->y);
        Water(a, b, c, ww);
    }

    // The surface at a point of a piece: as deep under it as the terrain before lowering.
    static double SurfaceAt(const ClipPoint& p, const Raw& raw, double level) {
        return p.z + (level - raw.HeightAt(p.x, p.y));
    }

    // The pieces of the last clipping, each convex piece with the water and the density at
    // its middle (the mean of its corners, a triangle's centroid).
    void PiecesWithMedia(const Raw& raw) {
        std::size_t at = 0;
        for (int n : sizes_) {
            const ClipPoint* p = pts_.data() + at;
            at += static_cast<std::size_t>(n);
            const Medium md = PieceMedium(p, n, raw);
            for (int k = 1; k + 1 < n; ++k) {
                const double area2 = (p[k].x - p[0].x) * (p[k + 1].y - p[0].y) -
                                     (p[k].y - p[0].y) * (p[k + 1].x - p[0].x);
                if (!(area2 > 1e-12)) continue;
                PieceTriangle(p[0], p[k], p[k + 1], raw, md);
                area_.Add(area2 / 2);
            }
        }
    }

    Medium PieceMedium(const ClipPoint* p, int n, const Raw& raw) const {
        double cx = 0, cy = 0;
        for (int k = 0; k < n; ++k) {
            cx += p[k].x;
            cy += p[k].y;
        }
        cx /= n;
        cy /= n;
        return MediumAt(cx, cy, raw.HeightAt(cx, cy));
    }

    void PieceTriangle(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, const Raw& raw,
                       const Medium& md) {
        Prism(a, b, c, md.rho);
        ++triangles_;
        if (std::isnan(md.level)) return;
        Water(a, b, c,
              {SurfaceAt(a, raw, md.level), SurfaceAt(b, raw, md.level),
               SurfaceAt(c, raw, md.level)});
    }

    void Prism(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) { Prism(a, b, c, rho_); }

    void Prism(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, double rho) {
        double dg = 0;
        AddPrismPair({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}, 0, 0, zp_, zzp_, rho, dg);
        sum_.Add(dg);
    }

    void Triangle(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c) {
        Prism(a, b, c);
        ++triangles_;
    }

    void Clipped(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, const Raw& raw) {
        pts_.clear();
        sizes_.clear();
        ann_.Clip(a, b, c, pts_, sizes_);
        if (media_) {
            PiecesWithMedia(raw);
            return;
        }
        Fans([this](const ClipPoint& p, const ClipPoint& q, const ClipPoint& r) {
            Triangle(p, q, r);
        });
    }

    // A triangle near the station less what the inner triangles cover of it: pieces they
    // cover whole are left out, those they cover in part are taken less that part, through
    // the part's boundary on the triangle's plane.
    void Uncovered(const ClipPoint& a, const ClipPoint& b, const ClipPoint& c, const Raw& raw) {
        pts_.clear();
        sizes_.clear();
        ann_.Clip(a, b, c, pts_, sizes_);
        std::size_t at = 0;
        for (int n : sizes_) {
            const ClipPoint* p = pts_.data() + at;
            at += static_cast<std::size_t>(n);
            covering_.clear();
            const Footprint::Overlap o = footprint_->Covers(p, n, covering_);
            if (o == Footprint::Overlap::Whole) continue;
            const Medium md = media_ ? PieceMedium(p, n, raw) : Medium{rho_, 0};
            for (int k = 1; k + 1 < n; ++k) {
                const double area2 = (p[k].x - p[0].x) * (p[k + 1].y - p[0].y) -
                                     (p[k].y - p[0].y) * (p[k + 1].x - p[0].x);
                if (!(area2 > 1e-12)) continue;
                if (media_) {
                    PieceTriangle(p[0], p[k], p[k + 1], raw, md);
                } else {
                    Triangle(p[0], p[k], p[k + 1]);
                }
                area_.Add(area2 / 2);
            }
            if (o == Footprint::Overlap::None) continue;
            double dg = 0;
            AddRegionPrismPair({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}, covering_, 0, 0,
                               zp_, zzp_, md.rho, dg);
            sum_.Add(-dg);
            if (media_ && !std::isnan(md.level)) {
                double dw = 0;
                AddRegionWaterPrisms({a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z},
                                     {SurfaceAt(a, raw, md.level), SurfaceAt(b, raw, md.level),
                                      SurfaceAt(c, raw, md.level)},
                                     covering_, 0, 0, zp_, media_->Layers().waterDensity, dw);
                water_.Add(-dw);
            }
            double part = 0;
            for (const RegionEdge& e : covering_)
                part += (e.x0 * e.y1 - e.x1 * e.y0) / 2;
            area_.Add(-part);
        }
    }

    // The clipped pieces as fans of triangles, each handed to f and its area counted.
    template <class F>
    void Fans(F&& f) {
        std::size_t at = 0;
        for (int n : sizes_) {
            const ClipPoint* p = pts_.data() + at;
            for (int k = 1; k + 1 < n; ++k) {
                const double area2 = (p[k].x - p[0].x) * (p[k + 1].y - p[0].y) -
                                     (p[k].y - p[0].y) * (p[k + 1].x - p[0].x);
                // Slivers of rounding add nothing and only trouble the kernel.
                if (!(area2 > 1e-12)) continue;
                f(p[0], p[k], p[k + 1]);
                area_.Add(area2 / 2);
            }
            at += static_cast<std::size_t>(n);
        }
    }

    const RegionalDem::State& s_;
    const OuterZoneSettings& set_;
    const OuterMedia* media_;
    double rho_, zp_, zzp_;
    Annulus ann_;
    double ox_ = 0, oy_ = 0;
    double sx_ = 0, sy_ = 0;  // the station
    double kappa_ = 0, shift_ = 0, bumpMax_ = 0;
    double tol_ = 0;
    struct Candidate {
        double bound;
        int level, I, J;
        Terms model;
        bool clipped;  // crosses the outer polygon: its part within, dipole: u's plane on it
        bool sea;      // under the sea
        bool partial;  // holds nodata
    };
    static bool Less(const Candidate& a, const Candidate& b) {
        if (a.bound != b.bound) return a.bound < b.bound;
        if (a.level != b.level) return a.level < b.level;
        return a.J != b.J ? a.J > b.J : a.I > b.I;
    }
    std::vector<Candidate> heap_;
    double total_ = 0;
    Sum sum_, area_, bound_, water_;
    long long blocks_ = 0, triangles_ = 0;
    std::vector<std::pair<long long, std::shared_ptr<const Tile>>> tiles_;
    long long lastKey_ = -1;
    const Tile* last_ = nullptr;
    std::vector<ClipPoint> pts_;
    std::vector<double> px_, py_;  // a clipped part's corners
    std::vector<int> sizes_;
    std::optional<Footprint> footprint_;
    double covered_ = 0;  // the footprint's area
    std::vector<RegionEdge> covering_;
    std::vector<RegionEdge> edges_;
};

void CheckArguments(const RegionalDem& dem, const OuterZoneSettings& s) {
    if (!dem.IsOpen()) throw std::invalid_argument("the regional raster is not open");
    if (!(s.innerRadius >= 0) || !(s.outerRadius > s.innerRadius) ||
        !std::isfinite(s.outerRadius)) {
        throw std::invalid_argument("the outer zone needs 0 <= inner radius < outer radius");
    }
    if (!(s.tolerance >= 0) || !std::isfinite(s.tolerance))
        throw std::invalid_argument("the tolerance must be a finite number, not negative");
    if (s.curvature && !(s.earthRadius > 0))
        throw std::invalid_argument("the Earth's radius must be positive");
}

}  // namespace

struct OuterZoneProbe {
    static const RegionalDem::State& Of(const RegionalDem& d) { return *d.s_; }
};

OuterZoneResult ComputeOuterZone(const RegionalDem& dem, const TDanePunktu& station, double density,
                                 const OuterZoneSettings& settings, const InnerFootprint* inner,
                                 const OuterMedia* media) {
    CheckArguments(dem, settings);
    Walk w(*dem.s_, station, density, settings, inner, media);
    w.Run();
    return w.Result();
}

OuterZoneBlockCheck CheckOuterZoneBlock(const RegionalDem& dem, const TDanePunktu& station,
                                        double density, const OuterZoneSettings& settings,
                                        int level, int column, int row) {
    CheckArguments(dem, settings);
    Walk w(OuterZoneProbe::Of(dem), station, density, settings);
    return w.Check(level, column, row);
}

}  // namespace kestrum
