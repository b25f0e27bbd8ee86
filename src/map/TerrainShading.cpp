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

constexpr double kAzymutSwiatla = 315;  // degrees clockwise from +y
constexpr double kWysokoscSwiatla = 45;

}  // namespace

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

}  // namespace kestrum
