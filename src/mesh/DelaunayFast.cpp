// The fast sweep. It removes the same triangles as the straightforward sweep, fills the
// same edge buffer and makes the same slot moves, so every slot ends with the same corners.
//
// Whether a triangle goes at point i depends only on its own circle and that point: a
// triangle made at point i - 1 meets its first circle test at point i, against the rsqr just
// computed; every later test is against r * r; once xc + r < xp the triangle is final (xp
// never decreases), and an almost level triangle has no circle and stays for good. So the
// set of triangles one point removes does not depend on the slot order; only the order of
// removal does. The straightforward sweep scans the slots upwards and fills a freed slot
// with the last one, examining it again, so the smallest slot still to go is always the
// next: sorting the marked slots and following the moves replays it exactly.
//
// The older circles are found through an index of horizontal strips: a circle is listed
// under every strip that its disc covers for the points still to come, padded for rounding,
// and each point tests the circles of its own strip with the straightforward arithmetic.
// Nothing assumes that the triangles a point removes are connected: with the slope-based
// circles, the level tolerance, coincident points and points outside the enclosing
// triangle they need not be.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/Delaunay.h"
#include "mesh/DelaunayCircle.h"

namespace kestrum {

namespace {

// Circles this large or not finite are tested by every point, as the straightforward sweep
// does, instead of being placed in the index.
constexpr double kWild = 1e150;

// How far a point may lie from the centre and still pass drsqr <= r * r: the rounding of
// the squares and sums stays far below the relative margin, and the absolute one covers
// squares that underflow.
inline double Reach(double r) {
    return r * (1 + 1e-9) + 1e-150;
}

}  // namespace

class TDelaunay::TFastSweep {
  public:
    TFastSweep(const std::vector<TTripleDouble>& vertex, std::vector<TFastSlot>& slots, int nvert)
        : V(vertex), S(slots), nvert(nvert) {}

    int Run();

  private:
    // A triangle that may still be removed, with its circle; slot is -1 while the record
    // is free. gen changes whenever the record is released, which turns every index entry
    // made for it stale. b0..b1 are the strips it is listed under (none while b0 > b1);
    // step is the look-ahead of its next listing, in points.
    struct TCircle {
        double xc;
        double yc;
        double r;
        std::int32_t slot;
        std::uint32_t gen;
        std::int32_t b0;
        std::int32_t b1;
        std::int32_t step;
    };

    struct TEntry {
        std::uint32_t circle;
        std::uint32_t gen;
    };

    // A circle whose listing must be widened before a given point is tested; the notes
    // for one point are chained through next.
    struct TDue {
        std::uint32_t circle;
        std::uint32_t gen;
        std::int32_t next;
    };

    static constexpr std::int32_t kFirstStep = 64;
    static constexpr int kWholeStrips = 4;
    static constexpr std::size_t kFewEdges = 96;
    static constexpr std::uint32_t kFewVertices = 32;

    // A vertex's number in the current edge buffer, valid while stamp is the sweep's.
    struct TLocal {
        std::uint32_t stamp;
        std::uint32_t number;
    };

    const TTripleDouble& P(std::int32_t v) const { return V[static_cast<std::size_t>(v)]; }
    TFastSlot& Slot(int j) { return S[static_cast<std::size_t>(j)]; }

    void MakeStrips();
    int StripOf(double y) const;

    std::uint32_t NewCircle(int slot, double xc, double yc, double r);
    void Release(std::uint32_t k);
    void Retire(std::uint32_t k);
    void List(std::uint32_t k, int from);
    void ListRange(std::uint32_t k, int lo, int hi);
    void Tidy(double xp);

    void Scan(std::vector<TEntry>& list, double xp, double yp);
    void TestFresh(int s, int i, double xp, double yp);
    void RemoveMarked();
    void CancelSharedEdges();
    bool CancelFewEdges();

    const std::vector<TTripleDouble>& V;
    std::vector<TFastSlot>& S;
    const int nvert;
    int ntri = 0;

    std::vector<TCircle> circles;
    std::vector<std::uint32_t> freeCircles;

    double stripScale = 0;
    double lastStrip = 0;
    double wholeSpan = 0;  // discs up to this size are listed whole at once
    double yLow = 0;
    double yHigh = 0;
    std::vector<std::vector<TEntry>> strips;
    std::vector<TEntry> wild;
    std::size_t entries = 0;
    std::size_t tidyAt = 0;
    std::vector<std::int32_t> dueAt;  // by point: the first note, -1 for none
    std::vector<TDue> dues;
    std::int32_t freeDue = -1;

    std::vector<std::int32_t> marked;  // slots the current point removes
    std::vector<std::uint32_t> acts;   // circles a scan found final or hit
    std::vector<TEdge> edges;
    // The edge buffer's columns by lower vertex, each chain in column order: first[v] is
    // the first column whose lower vertex is v (-1 for none between points), after[c] the
    // next column with the same lower vertex.
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> after;
    std::vector<unsigned char> gone;  // by column: cancelled
    std::vector<TLocal> local;        // by vertex
    std::uint32_t stamp = 0;
    // How often each directed edge between the buffer's vertices is there; all zero
    // between buffers.
    std::uint8_t directed[kFewVertices][kFewVertices] = {};
};

// Equal strips over the points' y range, one for about every 16 rows of points: taller
// strips hold more circles a point must test, lower ones list each circle more often.
void TDelaunay::TFastSweep::MakeStrips() {
    yLow = V[1].y;
    yHigh = V[1].y;
    for (std::size_t k = 2; k <= static_cast<std::size_t>(nvert); ++k) {
        yLow = std::min(yLow, V[k].y);
        yHigh = std::max(yHigh, V[k].y);
    }
    const auto count = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::sqrt(static_cast<double>(nvert)) / 16));
    const double span = yHigh - yLow;
    stripScale = span > 0 && std::isfinite(span) ? static_cast<double>(count) / span : 0.0;
    lastStrip = static_cast<double>(count - 1);
    wholeSpan = kWholeStrips * (stripScale > 0 ? 1 / stripScale : 0.0);
    strips.assign(count, {});
}

// The strip of y. It only grows with y, which is all the listing needs: a y between two
// others never falls outside their strips.
int TDelaunay::TFastSweep::StripOf(double y) const {
    const double v = (y - yLow) * stripScale;
    return static_cast<int>(v >= 0 ? std::min(v, lastStrip) : 0.0);
}

std::uint32_t TDelaunay::TFastSweep::NewCircle(int slot, double xc, double yc, double r) {
    std::uint32_t k;
    if (freeCircles.empty()) {
        k = static_cast<std::uint32_t>(circles.size());
        circles.push_back(TCircle{});
    } else {
        k = freeCircles.back();
        freeCircles.pop_back();
    }
    TCircle& c = circles[k];
    const std::uint32_t gen = c.gen;
    c = TCircle{xc, yc, r, slot, gen, 0, -1, kFirstStep};
    return k;
}

void TDelaunay::TFastSweep::Release(std::uint32_t k) {
    ++circles[k].gen;
    circles[k].slot = -1;
    freeCircles.push_back(k);
}

// A triangle that can no longer be removed leaves the index for good.
void TDelaunay::TFastSweep::Retire(std::uint32_t k) {
    Slot(circles[k].slot).Circle = -1;
    Release(k);
}

void TDelaunay::TFastSweep::ListRange(std::uint32_t k, int lo, int hi) {
    const TEntry entry{k, circles[k].gen};
    std::vector<TEntry>* strip = strips.data() + lo;
    for (int s = lo; s <= hi; ++s, ++strip)
        strip->push_back(entry);
    entries += static_cast<std::size_t>(hi - lo + 1);
}

// Lists circle k under the strips its disc covers for points from..; a disc whose centre
// lies ahead is listed only for the next `step` points, and widened when they are done, so
// that the large circles along the sweep front, which go soon, stay in few strips.
void TDelaunay::TFastSweep::List(std::uint32_t k, int from) {
    if (from > nvert) return;
    TCircle& c = circles[k];
    const double reach = Reach(c.r);
    const double x0 = P(from).x;
    if (x0 - c.xc > reach) {  // wholly behind every point still to come
        Retire(k);
        return;
    }
    double gap = 0;
    if (c.xc < x0) {
        gap = x0 - c.xc;  // its widest chord is behind: listed once
    } else if (from + c.step <= nvert && 2 * reach > wholeSpan) {
        const int until = from + c.step;
        const double x1 = P(until - 1).x;
        if (c.xc > x1) {
            gap = c.xc - x1;
            std::int32_t d = freeDue;
            if (d >= 0) {
                freeDue = dues[static_cast<std::size_t>(d)].next;
            } else {
                d = static_cast<std::int32_t>(dues.size());
                dues.push_back({});
            }
            auto& head = dueAt[static_cast<std::size_t>(until)];
            dues[static_cast<std::size_t>(d)] = TDue{k, c.gen, head};
            head = d;
            c.step *= 4;
        }
    }
    if (gap > reach) return;
    const double h = gap > 0 ? std::sqrt(reach * reach - gap * gap) : reach;
    const double pad = (std::fabs(c.yc) + h) * 1e-14 + 1e-150;
    const double lo = c.yc - h - pad;
    const double hi = c.yc + h + pad;
    if (hi < yLow || lo > yHigh) return;
    const int s0 = StripOf(lo);
    const int s1 = StripOf(hi);
    if (c.b0 > c.b1) {
        ListRange(k, s0, s1);
    } else {
        // A wider listing of the same disc: only the strips not listed yet.
        if (s0 < c.b0) ListRange(k, s0, c.b0 - 1);
        if (s1 > c.b1) ListRange(k, c.b1 + 1, s1);
    }
    c.b0 = std::min(s0, c.b0 > c.b1 ? s0 : c.b0);
    c.b1 = std::max(s1, c.b1);
}

// Retires the circles already final and drops stale entries, so that strips no point
// visits do not keep growing.
void TDelaunay::TFastSweep::Tidy(double xp) {
    for (std::uint32_t k = 0; k < circles.size(); ++k) {
        const TCircle& c = circles[k];
        if (c.slot >= 0 && c.xc + c.r < xp) Retire(k);
    }
    entries = 0;
    for (auto& strip : strips) {
        std::erase_if(strip, [&](const TEntry& e) { return circles[e.circle].gen != e.gen; });
        entries += strip.size();
    }
    tidyAt = 4 * entries + 64 * strips.size() + 4096;
}

// Tests the circles of one strip (or the wild list) against the point with the
// straightforward sweep's arithmetic for a cached circle, marking the slots to remove.
// Entries of triangles gone, final or removed now are dropped on the way. The entries kept
// are packed without branching on the tests (their outcome is hard to foresee); the few
// live ones that need more than dropping are collected and handled after the pass. A strip
// lists a circle at most once, so handling them later changes nothing the pass reads.
void TDelaunay::TFastSweep::Scan(std::vector<TEntry>& list, double xp, double yp) {
    const std::size_t end = list.size();
    if (acts.size() < end) acts.resize(end + end / 2);
    TEntry* const entry = list.data();
    std::uint32_t* const act = acts.data();
    std::size_t kept = 0;
    std::size_t acted = 0;
    for (std::size_t k = 0; k < end; ++k) {
        const TEntry e = entry[k];
        const TCircle& c = circles[e.circle];
        const bool live = c.gen == e.gen;
        const bool final = c.xc + c.r < xp;
        const double pdx = xp - c.xc;
        const double pdy = yp - c.yc;
        const double drsqr = pdx * pdx + pdy * pdy;
        const double rsqr = c.r * c.r;
        const bool inside = drsqr <= rsqr;
        const bool stays = !final & !inside;
        entry[kept] = e;
        kept += static_cast<std::size_t>(live & stays);
        act[acted] = e.circle;
        acted += static_cast<std::size_t>(live & !stays);
    }
    list.resize(kept);
    for (std::size_t a = 0; a < acted; ++a) {
        const TCircle& c = circles[act[a]];
        if (c.xc + c.r < xp) {
            Retire(act[a]);
        } else {
            marked.push_back(c.slot);
        }
    }
}

// The first circle test of a triangle made by the previous point.
void TDelaunay::TFastSweep::TestFresh(int s, int i, double xp, double yp) {
    TFastSlot& t = Slot(s);
    const TTripleDouble& p1 = P(t.vv0);
    const TTripleDouble& p2 = P(t.vv1);
    const TTripleDouble& p3 = P(t.vv2);
    double xc, yc, rsqr, r;
    if (!delaunay::CircleOf(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, xc, yc, rsqr, r)) return;
    const double pdx = xp - xc;
    const double pdy = yp - yc;
    const double drsqr = pdx * pdx + pdy * pdy;
    const bool inc = drsqr <= rsqr;
    if (xc + r < xp) return;  // final already
    if (inc) {
        marked.push_back(s);
        return;
    }
    if (i == nvert) return;
    const std::uint32_t k = NewCircle(s, xc, yc, r);
    t.Circle = static_cast<std::int32_t>(k);
    const bool finite = std::isfinite(xc) && std::isfinite(yc) && std::isfinite(r);
    if (!finite || r > kWild || std::fabs(xc) > kWild || std::fabs(yc) > kWild) {
        wild.push_back(TEntry{k, circles[k].gen});
    } else {
        List(k, i + 1);
    }
}

// Removes the marked slots in the order of the upward scan: the smallest goes first, the
// last live slot fills it, and if that one is marked too it goes next from its new slot.
void TDelaunay::TFastSweep::RemoveMarked() {
    edges.clear();
    // Few slots as a rule: an insertion sort beats the general one here.
    for (std::size_t a = 1; a < marked.size(); ++a) {
        const std::int32_t v = marked[a];
        std::size_t b = a;
        for (; b > 0 && marked[b - 1] > v; --b)
            marked[b] = marked[b - 1];
        marked[b] = v;
    }
    std::size_t head = 0;
    std::size_t tail = marked.size();
    while (head < tail) {
        const int j = marked[head++];
        TFastSlot& t = Slot(j);
        edges.push_back(TEdge{t.vv0, t.vv1});
        edges.push_back(TEdge{t.vv1, t.vv2});
        edges.push_back(TEdge{t.vv2, t.vv0});
        if (t.Circle >= 0) {
            Release(static_cast<std::uint32_t>(t.Circle));
            t.Circle = -1;
        }
        if (head < tail && marked[tail - 1] == ntri) {
            --tail;
            marked[--head] = j;
        }
        t = Slot(ntri);
        if (t.Circle >= 0) circles[static_cast<std::size_t>(t.Circle)].slot = j;
        --ntri;
    }
}

// The pairing in the usual case: few edges among few vertices, and no directed edge twice.
// Then an edge and its reverse are the only columns of their side, the earlier one is still
// standing when its turn comes, and so both go: an edge goes exactly when its reverse is in
// the buffer. The vertices are numbered afresh for the buffer so that a small table counts
// the directed edges; nothing branches on the edges themselves, as whether they pair is
// hard to foresee. False, with nothing changed, when the case is not the usual one.
bool TDelaunay::TFastSweep::CancelFewEdges() {
    const std::size_t count = edges.size();
    if (count > kFewEdges) return false;
    ++stamp;
    std::uint32_t vertices = 0;
    std::uint8_t from[kFewEdges];
    std::uint8_t to[kFewEdges];
    const auto number = [&](std::int32_t v) {
        TLocal& l = local[static_cast<std::size_t>(v)];
        const auto fresh = static_cast<std::uint32_t>(l.stamp != stamp);
        const std::uint32_t take = 0u - fresh;  // all ones for a vertex new to the buffer
        l.number = (vertices & take) | (l.number & ~take);
        vertices += fresh;
        l.stamp = stamp;
        return l.number;
    };
    for (std::size_t c = 0; c < count; ++c) {
        const std::uint32_t a = number(edges[c].start);
        const std::uint32_t b = number(edges[c].end);
        from[c] = static_cast<std::uint8_t>(a);
        to[c] = static_cast<std::uint8_t>(b);
    }
    if (vertices > kFewVertices) return false;
    for (std::size_t c = 0; c < count; ++c)
        ++directed[from[c]][to[c]];
    bool twice = false;
    bool paired[kFewEdges];
    for (std::size_t c = 0; c < count; ++c) {
        paired[c] = directed[to[c]][from[c]] != 0;
        twice |= directed[from[c]][to[c]] > 1;
    }
    for (std::size_t c = 0; c < count; ++c)
        directed[from[c]][to[c]] = 0;
    if (twice) return false;
    for (std::size_t c = 0; c < count; ++c) {
        const std::int32_t keep = static_cast<std::int32_t>(paired[c]) - 1;  // 0 or all ones
        edges[c].start &= keep;
        edges[c].end &= keep;
    }
    return true;
}

// The straightforward pairing: each edge still standing, in column order, cancels the first
// later column that holds its reverse. An edge and its reverse share their lower vertex,
// so only the columns chained from that vertex are looked at. The upper one would often be
// a corner of the enclosing triangle, shared by many columns.
void TDelaunay::TFastSweep::CancelSharedEdges() {
    if (CancelFewEdges()) return;
    const std::size_t count = edges.size();
    if (after.size() < count) after.resize(2 * count);
    gone.assign(count, 0);
    const auto low = [](const TEdge& e) {
        return static_cast<std::size_t>(std::min(e.start, e.end));
    };
    for (std::size_t c = count; c-- > 0;) {
        std::int32_t& head = first[low(edges[c])];
        after[c] = head;
        head = static_cast<std::int32_t>(c);
    }
    // Whether a column is still standing, or matches, is as good as random, so these are
    // worked out without branching on them.
    for (std::size_t e = 0; e + 1 < count; ++e) {
        const TEdge edge = edges[e];
        for (std::int32_t c = after[e]; c >= 0; c = after[static_cast<std::size_t>(c)]) {
            const auto o = static_cast<std::size_t>(c);
            const TEdge other = edges[o];
            const int standing = (gone[e] | gone[o]) == 0;
            const int reverse = (other.start == edge.end) & (other.end == edge.start);
            if (standing & reverse) {
                gone[o] = 1;
                gone[e] = 1;
                break;
            }
        }
    }
    for (std::size_t c = 0; c < count; ++c) {
        first[low(edges[c])] = -1;
        const std::int32_t keep = static_cast<std::int32_t>(gone[c]) - 1;  // 0 or all ones
        edges[c].start &= keep;
        edges[c].end &= keep;
    }
}

int TDelaunay::TFastSweep::Run() {
    MakeStrips();
    dueAt.assign(static_cast<std::size_t>(nvert) + 2, -1);
    first.assign(static_cast<std::size_t>(nvert) + 4, -1);
    local.assign(static_cast<std::size_t>(nvert) + 4, TLocal{0, 0});
    tidyAt = 4096;
    std::size_t slots = 2 * (static_cast<std::size_t>(nvert) + 3) + 1;
    S.assign(slots, TFastSlot{0, 0, 0, -1});
    S[1] = TFastSlot{nvert + 1, nvert + 2, nvert + 3, -1};
    ntri = 1;
    // Triangles made by the previous point: slots fresh0..fresh1.
    int fresh0 = 1;
    int fresh1 = 1;

    for (int i = 1; i <= nvert; ++i) {
        const double xp = P(i).x;
        const double yp = P(i).y;

        for (std::int32_t d = dueAt[static_cast<std::size_t>(i)]; d >= 0;) {
            const TDue note = dues[static_cast<std::size_t>(d)];
            dues[static_cast<std::size_t>(d)].next = freeDue;
            freeDue = d;
            d = note.next;
            if (circles[note.circle].gen == note.gen) List(note.circle, i);
        }
        if (entries > tidyAt) Tidy(xp);

        // Older circles first: a fresh triangle joins the index only after its own test.
        marked.clear();
        std::vector<TEntry>& strip = strips[static_cast<std::size_t>(StripOf(yp))];
        entries -= strip.size();
        Scan(strip, xp, yp);
        entries += strip.size();
        if (!wild.empty()) Scan(wild, xp, yp);
        for (int s = fresh0; s <= fresh1; ++s)
            TestFresh(s, i, xp, yp);

        RemoveMarked();
        CancelSharedEdges();

        // Only the edges still standing make triangles; counting the cancelled ones too
        // would double the slots near the end of every large run for nothing.
        const auto made = static_cast<std::size_t>(
            std::count_if(edges.begin(), edges.end(), [](const TEdge& e) { return e.start != 0; }));
        // One slot to spare: every edge is written to the next slot, and only the standing
        // ones move past it (which ones stand is hard to foresee).
        if (static_cast<std::size_t>(ntri) + made + 1 >= slots) {
            slots = std::max(slots + slots / 4, static_cast<std::size_t>(ntri) + made + 2);
            S.resize(slots, TFastSlot{0, 0, 0, -1});
        }
        fresh0 = ntri + 1;
        for (const TEdge& e : edges) {
            Slot(ntri + 1) = TFastSlot{e.start, e.end, i, -1};
            ntri += static_cast<int>(e.start != 0);
        }
        fresh1 = ntri;
    }
    return delaunay::DropEnclosing(S, ntri, nvert);
}

int TDelaunay::TriangulateFast(int nvert) {
    PlaceEnclosingTriangle(nvert);
    TFastSweep sweep(Vertex, FastSlots, nvert);
    return sweep.Run();
}

}  // namespace kestrum
