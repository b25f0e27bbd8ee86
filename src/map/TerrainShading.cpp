// The terrain under the stations: height tints, hillshade and contours.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QLineF>
#include <QPainter>
#include <QVector>

namespace kestrum {

namespace {

// With this azimuth and the 45° elevation below, the light vector works out to lx = -0.5, ly =
// 0.5, lz ≈ 0.707, so the light comes from the -x, +y side.
constexpr double kLightAzimuth = 315;  // degrees clockwise from +y
constexpr double kLightElevation = 45;

}  // namespace

// Three passes over data_.triangles: per-vertex light from the averaged normals, tinted and shaded
// triangle fills, then contour segments drawn over the fill.
void CorrectionMap::DrawTerrain(QPainter& p, const Layout& layout) const {
    const double rad = std::numbers::pi / 180;
    const double cosE = std::cos(kLightElevation * rad), sinE = std::sin(kLightElevation * rad);
    const double lx = std::sin(kLightAzimuth * rad) * cosE;
    const double ly = std::cos(kLightAzimuth * rad) * cosE;
    const double lz = sinE;

    // Hillshade from vertex normals (area-weighted sums over the triangles around a
    // vertex), so that the light runs smoothly over the facets of a gridded terrain.
    const std::size_t nv = data_.terrain.size();
    // Each triangle adds its unnormalised cross product, whose length is twice its area, so larger
    // triangles weigh more in a vertex's normal.
    std::vector<std::array<double, 3>> normals(nv, {0.0, 0.0, 0.0});
    for (const Tmatrix3int& t : data_.triangles) {
        const TTripleDouble& a = data_.terrain[static_cast<std::size_t>(t[0])];
        const TTripleDouble& b = data_.terrain[static_cast<std::size_t>(t[1])];
        const TTripleDouble& c = data_.terrain[static_cast<std::size_t>(t[2])];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        std::array<double, 3> n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) continue;
        // Flipping every normal upward keeps triangles of opposite winding from cancelling each
        // other in the sums.
        if (n[2] < 0) n = {-n[0], -n[1], -n[2]};
        for (std::int32_t k : t) {
            auto& s = normals[static_cast<std::size_t>(k)];
            s[0] += n[0];
            s[1] += n[1];
            s[2] += n[2];
        }
    }
    // Light relative to flat ground: 1 on level ground, which keeps its tint exactly.
    std::vector<double> light(nv, 1.0);
    for (std::size_t i = 0; i < nv; ++i) {
        const auto& n = normals[i];
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len > 0 && std::isfinite(len)) {
            // Dividing by lz sets level ground to exactly 1. A slope facing the light reaches at
            // most 1/lz ≈ 1.414, and one facing away is clamped to 0.
            light[i] = std::max(0.0, (n[0] * lx + n[1] * ly + n[2] * lz) / len) / lz;
        }
    }

    // Filled without antialiasing: neighbours share their edges and no seams show.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    for (const Tmatrix3int& t : data_.triangles) {
        const auto i0 = static_cast<std::size_t>(t[0]), i1 = static_cast<std::size_t>(t[1]),
                   i2 = static_cast<std::size_t>(t[2]);
        const TTripleDouble& a = data_.terrain[i0];
        const TTripleDouble& b = data_.terrain[i1];
        const TTripleDouble& c = data_.terrain[i2];
        const double zMean = (a.z + b.z + c.z) / 3;
        if (!std::isfinite(zMean)) continue;
        QColor colour = HeightColour(zMean);
        const double shade = (light[i0] + light[i1] + light[i2]) / 3;
        // The shade averages the three corners' light, so it lies in [0, 1/lz].
        if (std::abs(shade - 1) < 1e-9) {
            // level ground keeps its tint
        } else if (shade < 1) {
            // This darkens by at most 45%: shade 0 gives k = 0.55, and shade 0.8 gives k = 0.91.
            const double k = 1 - 0.45 * (1 - shade);
            colour.setRgbF(static_cast<float>(colour.redF() * k),
                           static_cast<float>(colour.greenF() * k),
                           static_cast<float>(colour.blueF() * k));
        } else if (shade > 1) {
            // This blends toward white, up to half way at the brightest shade. For example, shade
            // 1.207 gives k = 0.5 × 0.207 / 0.414 = 0.25.
            const double k = std::min(1.0, 0.5 * (shade - 1) / (1 / lz - 1));
            colour.setRgbF(static_cast<float>(colour.redF() + (1 - colour.redF()) * k),
                           static_cast<float>(colour.greenF() + (1 - colour.greenF()) * k),
                           static_cast<float>(colour.blueF() + (1 - colour.blueF()) * k));
        }
        p.setBrush(colour);
        const QPointF corners[3] = {layout.Pixel(a.x, a.y), layout.Pixel(b.x, b.y),
                                    layout.Pixel(c.x, c.y)};
        p.drawConvexPolygon(corners, 3);
    }

    // Written with a negated comparison, so an interval of zero, a negative one or NaN all skip
    // the contours.
    if (!(contourInterval_ > 0)) return;
    // Contours: where each level crosses each triangle; every fifth level is heavier.
    QVector<QLineF> thin, thick;
    for (const Tmatrix3int& t : data_.triangles) {
        const TTripleDouble* v[3] = {&data_.terrain[static_cast<std::size_t>(t[0])],
                                     &data_.terrain[static_cast<std::size_t>(t[1])],
                                     &data_.terrain[static_cast<std::size_t>(t[2])]};
        const double lo = std::min({v[0]->z, v[1]->z, v[2]->z});
        const double hi = std::max({v[0]->z, v[1]->z, v[2]->z});
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) continue;
        // Only the levels between the triangle's lowest and highest corner are visited. For lo 12,
        // hi 37 and interval 10, k runs over 2 and 3, giving levels 20 and 30.
        for (double k = std::ceil(lo / contourInterval_); k * contourInterval_ <= hi; ++k) {
            const double level = k * contourInterval_;
            QPointF ends[2];
            int count = 0;
            for (int e = 0; e < 3 && count < 2; ++e) {
                const TTripleDouble& p1 = *v[e];
                const TTripleDouble& p2 = *v[(e + 1) % 3];
                // A corner exactly at the level counts as above it, so a level through a vertex
                // still yields at most two crossings. With a single crossing nothing is drawn.
                if ((p1.z >= level) == (p2.z >= level)) continue;
                // The ends lie on opposite sides of the level, so p2.z differs from p1.z and s
                // falls in [0, 1].
                const double s = (level - p1.z) / (p2.z - p1.z);
                ends[count++] = layout.Pixel(p1.x + s * (p2.x - p1.x), p1.y + s * (p2.y - p1.y));
            }
            if (count < 2) continue;
            // With interval 10, levels 0, 50, 100 and so on are drawn heavy.
            const bool major = std::fmod(std::abs(k), 5.0) == 0;
            (major ? thick : thin).push_back(QLineF(ends[0], ends[1]));
        }
    }
    // Antialiasing was switched off for the fills and is switched back on for the lines.
    p.setRenderHint(QPainter::Antialiasing, true);
    // The pen width follows the text height but never drops below 0.6. The heavy lines are 1.8
    // times as wide and more opaque.
    const double width = std::max(0.6, layout.textHeight * 0.045);
    p.setPen(QPen(QColor(120, 90, 60, 90), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(thin);
    p.setPen(QPen(QColor(120, 90, 60, 150), width * 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLines(thick);
}

}  // namespace kestrum
