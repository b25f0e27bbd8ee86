#include "outer/BlockMoments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrum::outer {

namespace {

// int f g h k over a triangle of area A for linear f, g, h, k: A / 360 times the sum over
// the partitions of {f, g, h, k} of the products over their parts of the vertex sums of the
// part's product, each partition weighted by the product of (size - 1)!. Given those sums.
double Int4(double f, double g, double h, double k, double fg, double fh, double fk, double gh,
            double gk, double hk, double fgh, double fgk, double fhk, double ghk, double fghk) {
    return f * g * h * k + fg * h * k + fh * g * k + fk * g * h + gh * f * k + gk * f * h +
           hk * f * g + fg * hk + fh * gk + fk * gh + 2 * (fgh * k + fgk * h + fhk * g + ghk * f) +
           6 * fghk;
}

}  // namespace

void AddTriangle(Moments& m, const double (&x)[3], const double (&y)[3], const double (&z)[3],
                 double area) {
    // For linear f, g, h over a triangle of area A, with S the sums over the vertices:
    //   int f = A Sf / 3,  int f g = A (Sf Sg + Sfg) / 12,
    //   int f g h = A (Sf Sg Sh + Sfg Sh + Sgh Sf + Sfh Sg + 2 Sfgh) / 60.
    const double sz = z[0] + z[1] + z[2], sx = x[0] + x[1] + x[2], sy = y[0] + y[1] + y[2];
    double szz = 0, szx = 0, szy = 0, sxx = 0, sxy = 0, syy = 0;
    double szxx = 0, szxy = 0, szyy = 0, szzx = 0, szzy = 0;
    double sxxx = 0, sxxy = 0, sxyy = 0, syyy = 0;
    double szzxx = 0, szzxy = 0, szzyy = 0, szxxx = 0, szxxy = 0, szxyy = 0, szyyy = 0;
    double szzz = 0, szzzz = 0, szzzx = 0, szzzy = 0;
    for (int k = 0; k < 3; ++k) {
        const double xx = x[k] * x[k], xy = x[k] * y[k], yy = y[k] * y[k], zz = z[k] * z[k];
        szzz += zz * z[k];
        szzzz += zz * zz;
        szzzx += zz * z[k] * x[k];
        szzzy += zz * z[k] * y[k];
        sxxx += xx * x[k];
        sxxy += xx * y[k];
        sxyy += x[k] * yy;
        syyy += yy * y[k];
        szzxx += zz * xx;
        szzxy += zz * xy;
        szzyy += zz * yy;
        szxxx += z[k] * xx * x[k];
        szxxy += z[k] * xx * y[k];
        szxyy += z[k] * x[k] * yy;
        szyyy += z[k] * yy * y[k];
        szz += z[k] * z[k];
        szx += z[k] * x[k];
        szy += z[k] * y[k];
        sxx += x[k] * x[k];
        sxy += x[k] * y[k];
        syy += y[k] * y[k];
        szxx += z[k] * x[k] * x[k];
        szxy += z[k] * x[k] * y[k];
        szyy += z[k] * y[k] * y[k];
        szzx += z[k] * z[k] * x[k];
        szzy += z[k] * z[k] * y[k];
    }
    const double a3 = area / 3, a12 = area / 12, a60 = area / 60;
    m.m0 += a3 * sz;
    m.m2 += a12 * (sz * sz + szz);
    m.mx += a12 * (sz * sx + szx);
    m.my += a12 * (sz * sy + szy);
    m.mxx += a60 * (sz * sx * sx + 2 * szx * sx + sxx * sz + 2 * szxx);
    m.mxy += a60 * (sz * sx * sy + szx * sy + sxy * sz + szy * sx + 2 * szxy);
    m.myy += a60 * (sz * sy * sy + 2 * szy * sy + syy * sz + 2 * szyy);
    m.nx += a60 * (sz * sz * sx + szz * sx + 2 * szx * sz + 2 * szzx);
    m.ny += a60 * (sz * sz * sy + szz * sy + 2 * szy * sz + 2 * szzy);
    const double a360 = area / 360;
    m.nxx +=
        a360 * Int4(sz, sz, sx, sx, szz, szx, szx, szx, szx, sxx, szzx, szzx, szxx, szxx, szzxx);
    m.nxy +=
        a360 * Int4(sz, sz, sx, sy, szz, szx, szy, szx, szy, sxy, szzx, szzy, szxy, szxy, szzxy);
    m.nyy +=
        a360 * Int4(sz, sz, sy, sy, szz, szy, szy, szy, szy, syy, szzy, szzy, szyy, szyy, szzyy);
    m.mxxx +=
        a360 * Int4(sz, sx, sx, sx, szx, szx, szx, sxx, sxx, sxx, szxx, szxx, szxx, sxxx, szxxx);
    m.mxxy +=
        a360 * Int4(sz, sx, sx, sy, szx, szx, szy, sxx, sxy, sxy, szxx, szxy, szxy, sxxy, szxxy);
    m.mxyy +=
        a360 * Int4(sz, sx, sy, sy, szx, szy, szy, sxy, sxy, syy, szxy, szxy, szyy, sxyy, szxyy);
    m.myyy +=
        a360 * Int4(sz, sy, sy, sy, szy, szy, szy, syy, syy, syy, szyy, szyy, szyy, syyy, szyyy);
    m.m3 += a60 * (sz * sz * sz + 3 * szz * sz + 2 * szzz);
    m.m4 +=
        a360 * Int4(sz, sz, sz, sz, szz, szz, szz, szz, szz, szz, szzz, szzz, szzz, szzz, szzzz);
    m.ox +=
        a360 * Int4(sz, sz, sz, sx, szz, szz, szx, szz, szx, szx, szzz, szzx, szzx, szzx, szzzx);
    m.oy +=
        a360 * Int4(sz, sz, sz, sy, szz, szz, szy, szz, szy, szy, szzz, szzy, szzy, szzy, szzzy);
}

void AddSquare(Moments& m, double znw, double zne, double zsw, double zse, double cx, double cy,
               double dx, double dy) {
    const double hx = dx / 2, hy = dy / 2;
    const double xw = cx - hx, xe = cx + hx, yn = cy - hy, ys = cy + hy;
    const double area = std::fabs(dx * dy) / 2;
    AddTriangle(m, {xw, xe, xe}, {yn, yn, ys}, {znw, zne, zse}, area);
    AddTriangle(m, {xw, xe, xw}, {yn, ys, ys}, {znw, zse, zsw}, area);
    m.zmin = std::min({m.zmin, znw, zne, zsw, zse});
    m.zmax = std::max({m.zmax, znw, zne, zsw, zse});
    m.squares += 1;
    m.sx += cx;
    m.sy += cy;
}

void AddShifted(Moments& p, const Moments& c, double tx, double ty) {
    // Offsets from the parent's centre are the child's offsets plus (tx, ty).
    p.m0 += c.m0;
    p.m2 += c.m2;
    p.mx += c.mx + tx * c.m0;
    p.my += c.my + ty * c.m0;
    p.mxx += c.mxx + 2 * tx * c.mx + tx * tx * c.m0;
    p.mxy += c.mxy + tx * c.my + ty * c.mx + tx * ty * c.m0;
    p.myy += c.myy + 2 * ty * c.my + ty * ty * c.m0;
    p.nx += c.nx + tx * c.m2;
    p.ny += c.ny + ty * c.m2;
    p.nxx += c.nxx + 2 * tx * c.nx + tx * tx * c.m2;
    p.nxy += c.nxy + tx * c.ny + ty * c.nx + tx * ty * c.m2;
    p.nyy += c.nyy + 2 * ty * c.ny + ty * ty * c.m2;
    p.mxxx += c.mxxx + 3 * tx * c.mxx + 3 * tx * tx * c.mx + tx * tx * tx * c.m0;
    p.mxxy += c.mxxy + ty * c.mxx + 2 * tx * c.mxy + 2 * tx * ty * c.mx + tx * tx * c.my +
              tx * tx * ty * c.m0;
    p.mxyy += c.mxyy + tx * c.myy + 2 * ty * c.mxy + 2 * tx * ty * c.my + ty * ty * c.mx +
              tx * ty * ty * c.m0;
    p.myyy += c.myyy + 3 * ty * c.myy + 3 * ty * ty * c.my + ty * ty * ty * c.m0;
    p.m3 += c.m3;
    p.m4 += c.m4;
    p.ox += c.ox + tx * c.m3;
    p.oy += c.oy + ty * c.m3;
    p.zmin = std::min(p.zmin, c.zmin);
    p.zmax = std::max(p.zmax, c.zmax);
    p.squares += c.squares;
    p.sx += c.sx + tx * static_cast<double>(c.squares);
    p.sy += c.sy + ty * static_cast<double>(c.squares);
}

// The model. A column of rock over dA at distance r, from the station's plane up to h, adds
// dA F with F = 1/sqrt(r^2 + st^2) - 1/sqrt(r^2 + u), u = (h - st)^2, so the block adds
// int phi(u(x), x) dA with phi(u, x) = -(|x|^2 + u)^(-1/2) up to a term free of u. With
// ubar the mean of u over the block and c its centre (x = c + d):
//   int phi(u) = int phi(ubar)                                     [the flat prism, exact]
//              + grad psi(c) . int (u - ubar) d                     [the dipole, from moments]
//              + 1/2 sum_ij H_ij(c) int (u - ubar) d_i d_j          [the quadrupole, likewise]
//              + int R(x) (u - ubar) + int phi_uu(xi)/2 (u - ubar)^2 [bounded, or
//                computed in part: SecondOrderTerm and the trend below]
// where psi = phi_u(ubar, .) = f(s) = s^(-3/2) / 2 with s = |x|^2 + ubar, H its Hessian and
// R the remainder of psi's second-order Taylor expansion about c (int d = 0 on a whole
// block). R(c + d) = D3(xi) |d|^3 / 6, D3 the third derivative of psi along d at a point xi
// of the block (convex, so the segment stays in it). Along a unit vector e, with
// a = x . e: D3 = 8 a^3 f''' + 12 a f'' = s^-3 sqrt(t) (45/2 - 105/2 t), t = a^2 / s in
// [0, 1], whose size is at most 30 (at t = 1; the inner extremum is 15 / sqrt(7)), so
// |R| <= 5 (rmin^2 + ubar)^-3 |d|^3. |phi_uu| / 2 = 3/8 (|x|^2 + xi)^(-5/2) with xi between
// u and ubar, both at least umin, the least u over the block. With du the range of u over
// the block (|u - ubar| <= du, and the variance of u is at most du^2 / 4):
//   |error| <= 5 (rmin^2 + ubar)^-3 int |d|^3 |u - ubar| + 3/8 (rmin^2 + umin)^(-5/2) A var(u).
// u is (z - q)^2 with z the TIN and q(d) = zp + kappa |c + d|^2 + shift; all its moments
// up to those of the quadrupole follow from the block's moments and closed forms of the
// polynomial q over the rectangle, except kappa int z |d|^2 d_i d_j, taken at the middle zm
// of z's range and bounded for the rest (|z - zm| <= (zmax - zmin) / 2, and |d.H d| <=
// 6 s^(-5/2) |d|^2 as H's eigenvalues lie in [-3/2, 6] s^(-5/2)). The TIN of lowered
// vertices differs from z - kappa |x|^2 by shift on average, each triangle's interpolation
// of kappa |x|^2 bulging by at most bumpMax about that; the bulge changes u by at most
// 2 |w| bumpMax + bumpMax^2 (w = z - q), which moves phi by at most rmin^-3 / 2 times as
// much.
namespace {

struct SecondOrder {
    double value = 0, bound = 0;
    double spread = 0;  // int (u - ubar)^2 at most
};

// The second-order term in u - ubar, phi_uu(ubar, c) / 2 int (u - ubar)^2 with
// phi_uu / 2 = -3/8 s^(-5/2), and a bound on the rest of the expansion beyond first order:
//   int phi_uu(ubar, x) / 2 (u - ubar)^2 + int phi_uuu(xi, x) / 6 (u - ubar)^3.
// int (u - ubar)^2 is taken for v = (z - q0 - g.d)^2, q without its curvature term
// k |d|^2 <= emax = k half^2, from the moments int z^a d^b, a + b <= 4 (odd powers of d
// alone vanish over the rectangle). |u - v| <= emax (emax + 2 |w|) =: delta everywhere, so
// the centred L2 norms of u and v differ by at most sqrt(A) delta, and int (u - umean)^2
// differs from v's by at most 2 sqrt(V A) delta + A delta^2. phi_uu / 2 moves over the
// block by at most 3/8 |grad s^(-5/2)| |d| = 15/8 |x| s^(-7/2) |d|, |x| s^(-7/2) largest
// at the nearest distance when 6 rmin^2 >= ubar (and at |x|^2 = ubar / 6 at most);
// |phi_uuu| / 6 = 5/16 s^(-7/2) with s >= rmin^2 + umin, and |u - ubar| <= du.
SecondOrder SecondOrderTerm(const Moments& m, const BlockSetting& b, double A, double q0, double gx,
                            double gy, double ix, double iy, double i40, double i22, double i04,
                            double ua, double ubar, double wabs, double half, double varu,
                            double du, double s52, double st, double sm) {
    const double eps = std::numeric_limits<double>::epsilon();
    const double q02 = q0 * q0, q03 = q02 * q0, q04 = q02 * q02;
    // int a^j d... for a = z - q0.
    const double a2 = m.m2 - 2 * q0 * m.m0 + q02 * A;
    const double a4 = m.m4 - 4 * q0 * m.m3 + 6 * q02 * m.m2 - 4 * q03 * m.m0 + q04 * A;
    const double a3x = m.ox - 3 * q0 * m.nx + 3 * q02 * m.mx;
    const double a3y = m.oy - 3 * q0 * m.ny + 3 * q02 * m.my;
    const double a2xx = m.nxx - 2 * q0 * m.mxx + q02 * ix;
    const double a2xy = m.nxy - 2 * q0 * m.mxy;
    const double a2yy = m.nyy - 2 * q0 * m.myy + q02 * iy;
    const double gx2 = gx * gx, gy2 = gy * gy;
    const double iv = a2 - 2 * (gx * m.mx + gy * m.my) + gx2 * ix + gy2 * iy;
    const double cube =
        gx2 * gx * m.mxxx + 3 * gx2 * gy * m.mxxy + 3 * gx * gy2 * m.mxyy + gy2 * gy * m.myyy;
    const double iv2 = a4 - 4 * (gx * a3x + gy * a3y) +
                       6 * (gx2 * a2xx + 2 * gx * gy * a2xy + gy2 * a2yy) - 4 * cube +
                       gx2 * gx2 * i40 + 6 * gx2 * gy2 * i22 + gy2 * gy2 * i04;
    const double vv = iv2 - iv * iv / A;
    // Rounding, as a multiple of the terms' sizes.
    const double aq = std::fabs(q0), ag = std::fabs(gx) + std::fabs(gy);
    const double size4 =
        std::fabs(m.m4) + 4 * aq * std::fabs(m.m3) + 6 * q02 * std::fabs(m.m2) +
        4 * aq * q02 * std::fabs(m.m0) + q04 * A +
        4 * ag *
            (std::fabs(m.ox) + std::fabs(m.oy) + 3 * aq * (std::fabs(m.nx) + std::fabs(m.ny)) +
             3 * q02 * (std::fabs(m.mx) + std::fabs(m.my))) +
        6 * ag * ag *
            (std::fabs(m.nxx) + 2 * std::fabs(m.nxy) + std::fabs(m.nyy) +
             2 * aq * (std::fabs(m.mxx) + 2 * std::fabs(m.mxy) + std::fabs(m.myy)) +
             q02 * (ix + iy)) +
        4 * ag * ag * ag *
            (std::fabs(m.mxxx) + 3 * std::fabs(m.mxxy) + 3 * std::fabs(m.mxyy) +
             std::fabs(m.myyy)) +
        ag * ag * ag * ag * (i40 + 6 * i22 + i04);
    const double size2 = std::fabs(m.m2) + 2 * aq * std::fabs(m.m0) + q02 * A +
                         2 * ag * (std::fabs(m.mx) + std::fabs(m.my)) + ag * ag * (ix + iy);
    const double rho = 32 * eps * (size4 + 2 * std::fabs(iv) / A * size2);
    const double vhi = std::max(0.0, vv + rho);
    const double emax = b.kappa * half * half;
    const double delta = emax * (emax + 2 * wabs);
    const double spread = rho + 2 * std::sqrt(vhi * A) * delta + A * delta * delta;
    const double mean = ua / A - ubar;
    const double sq = std::max(0.0, vv) + A * mean * mean;
    const double sqHi =
        std::min(vhi + 2 * std::sqrt(vhi * A) * delta + A * delta * delta, A * varu) +
        A * mean * mean;
    SecondOrder r;
    r.value = -0.375 * s52 * sq;
    r.spread = sqHi;
    const double r2 = b.rmin * b.rmin;
    const double slope = 6 * r2 >= ubar ? b.rmin / (st * st * st * std::sqrt(st))
                                        : std::sqrt(ubar / 6) / std::pow(7 * ubar / 6, 3.5);
    r.bound = 0.375 * s52 * spread + 15.0 / 8.0 * slope * half * sqHi +
              5.0 / 16.0 / (sm * sm * sm * std::sqrt(sm)) * du * sqHi;
    return r;
}

// The range of u over a block from those of z and of q (lowest at rmin, highest at rmax),
// and the largest |w| = |z - q|.
struct URange {
    double umin, umax, wabs;
};
URange RangeOfU(const Moments& m, const BlockSetting& b) {
    const double k = b.kappa;
    const double qlo = b.zp + k * b.rmin * b.rmin + b.shift;
    const double qhi = b.zp + k * b.rmax * b.rmax + b.shift;
    const double wlo = m.zmin - qhi, whi = m.zmax - qlo;
    return {(wlo <= 0 && whi >= 0) ? 0 : std::min(wlo * wlo, whi * whi),
            std::max(wlo * wlo, whi * whi), std::max(std::fabs(wlo), std::fabs(whi))};
}

}  // namespace

BlockModel ModelBlock(const Moments& m, const BlockSetting& b) {
    BlockModel r;
    const double lx = b.lx, ly = b.ly, A = lx * ly;
    const double k = b.kappa;
    const double rc2 = b.cx * b.cx + b.cy * b.cy;
    const double q0 = b.zp + k * rc2 + b.shift;
    const double gx = 2 * k * b.cx, gy = 2 * k * b.cy;
    // int x^p y^q over the rectangle, p and q even.
    const double hx2 = lx * lx / 4, hy2 = ly * ly / 4;
    const double px[6] = {1,
                          hx2 / 3,
                          hx2 * hx2 / 5,
                          hx2 * hx2 * hx2 / 7,
                          hx2 * hx2 * hx2 * hx2 / 9,
                          hx2 * hx2 * hx2 * hx2 * hx2 / 11};
    const double py[6] = {1,
                          hy2 / 3,
                          hy2 * hy2 / 5,
                          hy2 * hy2 * hy2 / 7,
                          hy2 * hy2 * hy2 * hy2 / 9,
                          hy2 * hy2 * hy2 * hy2 * hy2 / 11};
    const auto I = [&](int p, int q) { return A * px[p / 2] * py[q / 2]; };
    const double ix = I(2, 0), iy = I(0, 2);                          // int x^2, int y^2
    const double i4 = I(4, 0) + 2 * I(2, 2) + I(0, 4);                // int |d|^4
    const double ix4 = I(4, 0) + I(2, 2);                             // int x^2 |d|^2
    const double iy4 = I(2, 2) + I(0, 4);                             // int y^2 |d|^2
    const double i6 = I(6, 0) + 3 * I(4, 2) + 3 * I(2, 4) + I(0, 6);  // int |d|^6

    // int u = int z^2 - 2 int z q + int q^2.
    const double zq = q0 * m.m0 + gx * m.mx + gy * m.my + k * (m.mxx + m.myy);
    const double q2 =
        A * q0 * q0 + gx * gx * ix + gy * gy * iy + k * k * i4 + 2 * q0 * k * (ix + iy);
    const double ua = m.m2 - 2 * zq + q2;

    // The range of u from those of z and q.
    const URange ur = RangeOfU(m, b);
    const double umin = ur.umin, umax = ur.umax, du = umax - umin, wabs = ur.wabs;
    r.ubar = std::clamp(ua / A, umin, umax);

    // Dipole: int u d = int z^2 d - 2 int z q d + int q^2 d (odd terms of q^2 vanish).
    const double dxm = m.nx - 2 * (q0 * m.mx + gx * m.mxx + gy * m.mxy + k * (m.mxxx + m.mxyy)) +
                       (2 * q0 * gx * ix + 2 * k * gx * ix4);
    const double dym = m.ny - 2 * (q0 * m.my + gx * m.mxy + gy * m.myy + k * (m.mxxy + m.myyy)) +
                       (2 * q0 * gy * iy + 2 * k * gy * iy4);
    const double s = rc2 + r.ubar;
    const double s52 = 1 / (s * s * std::sqrt(s)), s72 = s52 / s;
    const double gpsi = -1.5 * s52;
    r.dipole = gpsi * (b.cx * dxm + b.cy * dym);

    // Quadrupole: int (u - ubar) d_i d_j likewise, kappa int z |d|^2 d_i d_j at z = zm.
    const double zm = 0.5 * (m.zmin + m.zmax);
    const double zqxx = q0 * m.mxx + gx * m.mxxx + gy * m.mxxy + k * zm * ix4;
    const double zqxy = q0 * m.mxy + gx * m.mxxy + gy * m.mxyy;
    const double zqyy = q0 * m.myy + gx * m.mxyy + gy * m.myyy + k * zm * iy4;
    const double q2xx = q0 * q0 * ix + gx * gx * I(4, 0) + gy * gy * I(2, 2) + 2 * q0 * k * ix4 +
                        k * k * (I(6, 0) + 2 * I(4, 2) + I(2, 4));
    const double q2xy = 2 * gx * gy * I(2, 2);
    const double q2yy = q0 * q0 * iy + gx * gx * I(2, 2) + gy * gy * I(0, 4) + 2 * q0 * k * iy4 +
                        k * k * (I(4, 2) + 2 * I(2, 4) + I(0, 6));
    const double qxx = m.nxx - 2 * zqxx + q2xx - r.ubar * ix;
    const double qxy = m.nxy - 2 * zqxy + q2xy;
    const double qyy = m.nyy - 2 * zqyy + q2yy - r.ubar * iy;
    const double hxx = -1.5 * s52 + 7.5 * s72 * b.cx * b.cx;
    const double hxy = 7.5 * s72 * b.cx * b.cy;
    const double hyy = -1.5 * s52 + 7.5 * s72 * b.cy * b.cy;
    r.dipole += 0.5 * (hxx * qxx + 2 * hxy * qxy + hyy * qyy);

    const double rmin = b.rmin;
    const double r2 = rmin * rmin, r3 = r2 * rmin;
    const double half = std::sqrt(lx * lx + ly * ly) / 2;
    // u = w^2 is 2 max|w|-Lipschitz over the block, so its variance is at most
    // 4 max|w|^2 var(w), and var(w) follows from the moments; by Cauchy-Schwarz
    // int |d|^3 |u - ubar| <= sqrt(int |d|^6 int (u - ubar)^2), and |d| <= half the
    // diagonal. Each bound holds; the smaller is taken.
    const double eps = std::numeric_limits<double>::epsilon();
    const double wbar = (m.m0 - (A * q0 + k * (ix + iy))) / A;
    const double varw = std::max(0.0, ua / A - wbar * wbar) +
                        16 * eps * (std::fabs(m.m2) + 2 * std::fabs(zq) + std::fabs(q2)) / A;
    const double varu = std::min(du * du / 4, 4 * wabs * wabs * varw);
    // s is at least rmin^2 + ubar where psi is taken, and rmin^2 + umin where phi_uu is.
    const double st = r2 + r.ubar, sm = r2 + umin;
    // The second order in u, computed: -3/8 s^(-5/2) int (u - ubar)^2 at the centre (see
    // above); its int (u - ubar)^2 at most is sharper than A varu, so the bounds take it.
    const SecondOrder so = SecondOrderTerm(m, b, A, q0, gx, gy, ix, iy, I(4, 0), I(2, 2), I(0, 4),
                                           ua, r.ubar, wabs, half, varu, du, s52, st, sm);
    const double spread = std::min(A * varu, so.spread);
    const double third =
        5 / (st * st * st) * std::min(du * half * (ix + iy), std::sqrt(i6 * spread));
    const double second = 3.0 / 8.0 * spread / (sm * sm * std::sqrt(sm));
    const double unmodelled = 6 * s52 * k * (m.zmax - m.zmin) / 2 * i4;
    const double bump = 0.5 / r3 * A * (2 * wabs * b.bumpMax + b.bumpMax * b.bumpMax);
    // Rounding in ubar's sum of large terms, as a change of u, and in the quadrupole's.
    const double rounding =
        0.5 / r3 * 16 * eps * (std::fabs(m.m2) + 2 * std::fabs(zq) + std::fabs(q2)) +
        3 * s52 * 16 * eps *
            (std::fabs(m.nxx) + 2 * std::fabs(m.nxy) + std::fabs(m.nyy) +
             2 * (std::fabs(zqxx) + 2 * std::fabs(zqxy) + std::fabs(zqyy)) + std::fabs(q2xx) +
             2 * std::fabs(q2xy) + std::fabs(q2yy) + r.ubar * (ix + iy));
    // The third-order term of the kernel's expansion in d on u's linear trend: with
    // beta = int (u - ubar) d_i / int d_i^2 (the least-squares plane of u over the block),
    // res the trend's residual, whose int res^2 = int (u - ubar)^2 - sum_i
    // (int (u - ubar) d_i)^2 / int d_i^2. R is R3 = T[d, d, d] / 6 (T psi's third
    // derivatives at c, from f'' = 15/8 s^(-7/2) and f''' = -105/16 s^(-9/2)) plus a
    // fourth-order rest, |D4| <= 180 s^(-7/2) along any direction (16 a^4 f'''' +
    // 48 a^2 f''' + 12 f'' with a^2 = t s, t in [0, 1]), so |rest| <= 7.5 st^(-7/2) |d|^4.
    // R3 is odd, so it is orthogonal to 1 and the even terms over the block; P, its
    // projection on d_x and d_y, takes int R3 (u - ubar) = int P (u - ubar) +
    // int (R3 - P) res, computed and at most |R3 - P| |res| (L2 norms, |R3 - P| in closed
    // form from the rectangle's moments). The supremum |R| <= 5 st^-3 |d|^3 would be 2.5
    // to 4 times more: u's variation in rough terrain is no plane, and R3 is far below
    // its largest value over most directions and most of the block.
    const double betax = dxm / ix, betay = dym / iy;
    const double f2 = 15.0 / 8.0 * s72, f3 = -105.0 / 16.0 * s72 / s;
    const double cx = b.cx, cy = b.cy;
    const double txxx = 8 * cx * cx * cx * f3 + 12 * cx * f2;
    const double txyy = 8 * cx * cy * cy * f3 + 4 * cx * f2;
    const double txxy = 8 * cx * cx * cy * f3 + 4 * cy * f2;
    const double tyyy = 8 * cy * cy * cy * f3 + 12 * cy * f2;
    const double trend = (betax * (txxx * I(4, 0) + 3 * txyy * I(2, 2)) +
                          betay * (tyyy * I(0, 4) + 3 * txxy * I(2, 2))) /
                         6;
    // The trend's share of int (u - ubar)^2, less its rounding.
    const double sizeDx = std::fabs(m.nx) +
                          2 * (std::fabs(q0 * m.mx) + std::fabs(gx * m.mxx) +
                               std::fabs(gy * m.mxy) + std::fabs(k * (m.mxxx + m.mxyy))) +
                          std::fabs(2 * q0 * gx * ix) + std::fabs(2 * k * gx * ix4);
    const double sizeDy = std::fabs(m.ny) +
                          2 * (std::fabs(q0 * m.my) + std::fabs(gx * m.mxy) +
                               std::fabs(gy * m.myy) + std::fabs(k * (m.mxxy + m.myyy))) +
                          std::fabs(2 * q0 * gy * iy) + std::fabs(2 * k * gy * iy4);
    const double dxLo = std::max(0.0, std::fabs(dxm) - 32 * eps * sizeDx);
    const double dyLo = std::max(0.0, std::fabs(dym) - 32 * eps * sizeDy);
    const double res2 = std::max(0.0, spread - (dxLo * dxLo / ix + dyLo * dyLo / iy));
    const double st35 = st * st * st * std::sqrt(st);
    // R3 = a x^3 + b x^2 y + c x y^2 + e y^3; P = px x + py y. The two odd parts are
    // orthogonal, so |R3 - P|^2 is the sum of theirs, less rounding of the differences.
    const double ra = txxx / 6, rb = txxy / 2, rc = txyy / 2, re = tyyy / 6;
    const double pxc = (ra * I(4, 0) + rc * I(2, 2)) / ix;
    const double pyc = (rb * I(2, 2) + re * I(0, 4)) / iy;
    const double normX = ra * ra * I(6, 0) + 2 * ra * rc * I(4, 2) + rc * rc * I(2, 4);
    const double normY = rb * rb * I(4, 2) + 2 * rb * re * I(2, 4) + re * re * I(0, 6);
    const double sizeN = normX + 4 * std::fabs(ra * rc) * I(4, 2) + pxc * pxc * ix + normY +
                         4 * std::fabs(rb * re) * I(2, 4) + pyc * pyc * iy;
    const double cubic = std::sqrt(std::max(0.0, normX - pxc * pxc * ix) +
                                   std::max(0.0, normY - pyc * pyc * iy) + 32 * eps * sizeN);
    const double i8 = I(8, 0) + 4 * I(6, 2) + 6 * I(4, 4) + 4 * I(2, 6) + I(0, 8);  // |d|^8
    const double trendBound =
        cubic * std::sqrt(res2) + 7.5 / st35 * std::sqrt(i8 * spread) + 16 * eps * std::fabs(trend);
    // The fourth order likewise: Q4 = D4[d, d, d, d] / 24 at c (16 f'''' (c.d)^4 +
    // 48 f''' (c.d)^2 |d|^2 + 12 f'' |d|^4, over 24) and a fifth-order rest, |D5| <= 1260
    // s^-4 along any direction (f^(5) q'^5 + 20 f'''' q'^3 + 60 f''' q', q'^2 = 4 t s), so
    // |rest| <= 10.5 st^-4 |d|^5. Q4 is even; P4, its projection on 1, x^2 - <x^2>,
    // y^2 - <y^2> and x y (orthogonal over the rectangle), meets u - ubar through its
    // integral and the quadrupole's moments: int P4 (u - ubar) is computed, within the
    // quadrupole's approximation of kappa int z |d|^2 d_i d_j at z = zm and rounding, and
    // int (Q4 - P4) (u - ubar) = int (Q4 - P4) res, with the cubic's at most
    // |R3 - P + Q4 - P4| |res|.
    const double f4 = 945.0 / 32.0 * s72 / (s * s);
    const double cx2 = cx * cx, cy2 = cy * cy, cxy = cx * cy;
    const double qa = (16 * f4 * cx2 * cx2 + 48 * f3 * cx2 + 12 * f2) / 24;
    const double qb = (64 * f4 * cx2 * cxy + 96 * f3 * cxy) / 24;
    const double qc = (96 * f4 * cx2 * cy2 + 48 * f3 * (cx2 + cy2) + 24 * f2) / 24;
    const double qd = (64 * f4 * cy2 * cxy + 96 * f3 * cxy) / 24;
    const double qe = (16 * f4 * cy2 * cy2 + 48 * f3 * cy2 + 12 * f2) / 24;
    // Q4's even part a x^4 + c x^2 y^2 + e y^4 against 1, X = x^2 - <x^2>, Y likewise.
    const double mx2 = px[1], my2 = py[1];
    const double e0 = qa * I(4, 0) + qc * I(2, 2) + qe * I(0, 4);
    const double eX = qa * A * (px[3] - mx2 * px[2]) + qc * A * py[1] * (px[2] - mx2 * px[1]);
    const double eY = qe * A * (py[3] - my2 * py[2]) + qc * A * px[1] * (py[2] - my2 * py[1]);
    const double nX = A * (px[2] - mx2 * mx2), nY = A * (py[2] - my2 * my2);
    const double evenSq = qa * qa * I(8, 0) + qc * qc * I(4, 4) + qe * qe * I(0, 8) +
                          2 * qa * qc * I(6, 2) + 2 * qa * qe * I(4, 4) + 2 * qc * qe * I(2, 6);
    const double evenSize = qa * qa * I(8, 0) + qc * qc * I(4, 4) + qe * qe * I(0, 8) +
                            2 * std::fabs(qa * qc) * I(6, 2) + 2 * std::fabs(qa * qe) * I(4, 4) +
                            2 * std::fabs(qc * qe) * I(2, 6);
    const double evenRest = evenSq - e0 * e0 / A - eX * eX / nX - eY * eY / nY;
    // The odd part b x^3 y + d x y^3 against x y.
    const double pxy = (qb * I(4, 2) + qd * I(2, 4)) / I(2, 2);
    const double oddSq = qb * qb * I(6, 2) + 2 * qb * qd * I(4, 4) + qd * qd * I(2, 6);
    const double oddSize = qb * qb * I(6, 2) + 2 * std::fabs(qb * qd) * I(4, 4) +
                           qd * qd * I(2, 6) + pxy * pxy * I(2, 2);
    const double oddRest = oddSq - pxy * pxy * I(2, 2);
    const double quartic = std::sqrt(std::max(0.0, evenRest) + std::max(0.0, oddRest) +
                                     64 * eps * (evenSize + oddSize));
    const double a0 = e0 / A, aX = eX / nX, aY = eY / nY;
    const double sumV = A * (ua / A - r.ubar);  // int (u - ubar): 0 but for ubar's clamp
    const double trend4 = a0 * sumV + aX * (qxx - mx2 * sumV) + aY * (qyy - my2 * sumV) + pxy * qxy;
    // kappa int (z - zm) |d|^2 d_i d_j is at most kappa (zmax - zmin) / 2 times
    // int |d|^2 x^2, ... y^2 and int |d|^2 |x y| = hx^2 hy^2 (hx^2 + hy^2) / 2.
    const double dz = k * (m.zmax - m.zmin);
    const double ixy4 = hx2 * hy2 * (hx2 + hy2) / 2;
    const double trend4Bound =
        dz * (std::fabs(aX) * ix4 + std::fabs(aY) * iy4 + std::fabs(pxy) * ixy4) +
        16 * eps *
            ((std::fabs(aX) + std::fabs(aY) + std::fabs(pxy)) *
                 (std::fabs(m.nxx) + 2 * std::fabs(m.nxy) + std::fabs(m.nyy) +
                  2 * (std::fabs(zqxx) + 2 * std::fabs(zqxy) + std::fabs(zqyy)) + std::fabs(q2xx) +
                  2 * std::fabs(q2xy) + std::fabs(q2yy) + r.ubar * (ix + iy)) +
             (std::fabs(a0) + std::fabs(aX) * mx2 + std::fabs(aY) * my2) *
                 (std::fabs(m.m2) + 2 * std::fabs(zq) + std::fabs(q2)) +
             std::fabs(trend4));
    const double i10 =
        I(10, 0) + 5 * I(8, 2) + 10 * I(6, 4) + 10 * I(4, 6) + 5 * I(2, 8) + I(0, 10);  // |d|^10
    // R3 - P and Q4 - P4 are odd and even: the norm of their sum is that of the pair.
    const double quarticBound = std::hypot(cubic, quartic) * std::sqrt(res2) +
                                10.5 / (st35 * std::sqrt(st)) * std::sqrt(i10 * spread) +
                                16 * eps * std::fabs(trend) + trend4Bound;
    double thirdBound = third;
    if (quarticBound < std::min(third, trendBound)) {
        r.dipole += trend + trend4;
        thirdBound = quarticBound;
    } else if (trendBound < third) {
        r.dipole += trend;
        thirdBound = trendBound;
    }
    double secondBound = second;
    if (so.bound < second) {
        r.second = so.value;
        secondBound = so.bound;
    }
    r.bound = thirdBound + secondBound + unmodelled + bump + rounding;
    r.du = du;
    r.umin = umin;
    r.mean = ua / A - r.ubar;
    r.varu = spread / A;
    r.wabs = wabs;
    r.perArea = (bump + rounding) / A;
    r.slopeX = betax;
    r.slopeY = betay;
    r.slopeRounding = 32 * eps * std::max(sizeDx / ix, sizeDy / iy);
    r.res2 = res2;
    return r;
}

namespace {

// int int 1/sqrt(x^2 + y^2 + w1^2) - 1/sqrt(x^2 + y^2 + w2^2) dx dy as its primitive at the
// corner (x, y), x, y >= 0: x ln(y + r) + y ln(x + r) - w atan(x y / (w r)) taken at w1 less
// at w2, the logarithms as one log1p of their ratio so that far blocks keep their digits.
double CornerTerm(double x, double y, double w1, double w2) {
    const double s = x * x + y * y;
    const double r1 = std::sqrt(s + w1 * w1), r2 = std::sqrt(s + w2 * w2);
    const double d = (w1 * w1 - w2 * w2) / (r1 + r2);  // r1 - r2
    double h = 0;
    if (x > 0 && y + r2 > 0) h += x * std::log1p(d / (y + r2));
    if (y > 0 && x + r2 > 0) h += y * std::log1p(d / (x + r2));
    if (x > 0 && y > 0) {
        if (w1 != 0) h -= w1 * std::atan(x * y / (w1 * r1));
        if (w2 != 0) h += w2 * std::atan(x * y / (w2 * r2));
    }
    return h;
}

// An interval of x as primitives at non-negative points with weights: the integrand is even
// in x, so a side of the station is folded over, and one across it is cut at 0.
int Fold(double lo, double hi, double (&at)[3], double (&weight)[3]) {
    if (lo >= 0) {
        at[0] = hi, weight[0] = 1, at[1] = lo, weight[1] = -1;
        return 2;
    }
    if (hi <= 0) {
        at[0] = -lo, weight[0] = 1, at[1] = -hi, weight[1] = -1;
        return 2;
    }
    at[0] = -lo, weight[0] = 1, at[1] = hi, weight[1] = 1, at[2] = 0, weight[2] = -2;
    return 3;
}

}  // namespace

double FlatBlock(double x0, double x1, double y0, double y1, double w1, double w2) {
    double ax[3], wx[3], ay[3], wy[3];
    const int nx = Fold(std::min(x0, x1), std::max(x0, x1), ax, wx);
    const int ny = Fold(std::min(y0, y1), std::max(y0, y1), ay, wy);
    double sum = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            sum += wx[i] * wy[j] * CornerTerm(ax[i], ay[j], w1, w2);
    return sum;
}

void PolygonMoments(const double* x, const double* y, int n, double cx, double cy, double& area,
                    double& mx, double& my) {
    area = mx = my = 0;
    if (n < 3) return;
    const double ox = x[0] - cx, oy = y[0] - cy;
    double area2 = 0, sx = 0, sy = 0;
    for (int k = 1; k + 1 < n; ++k) {
        const double ax = x[k] - cx, ay = y[k] - cy;
        const double bx = x[k + 1] - cx, by = y[k + 1] - cy;
        const double c = (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
        area2 += c;
        sx += c * (ox + ax + bx);
        sy += c * (oy + ay + by);
    }
    if (!(area2 > 0)) return;
    area = area2 / 2;
    mx = sx / 6;
    my = sy / 6;
}

double FlatAt(double x, double y, double area, double w1, double ubar) {
    // 1 / r1 - 1 / r2 without their cancellation.
    const double rho2 = x * x + y * y;
    const double r1 = std::sqrt(rho2 + w1 * w1), r2 = std::sqrt(rho2 + ubar);
    return area * ((ubar - w1 * w1) / (r1 * r2 * (r1 + r2)));
}

double FlatCentroid(const double* x, const double* y, int n, double w1, double ubar, double& area) {
    double mx = 0, my = 0;
    area = 0;
    if (n < 3) return 0;
    PolygonMoments(x, y, n, x[0], y[0], area, mx, my);
    if (!(area > 0)) return 0;
    return FlatAt(x[0] + mx / area, y[0] + my / area, area, w1, ubar);
}

// The kernel is K = int_{t1}^{t2} (rho^2 + t)^(-3/2) / 2 dt, t from w1^2 to ubar. The
// Hessian of (rho^2 + t)^(-3/2) has the eigenvalues -3 S^(-5/2) across the radius and
// -3 S^(-5/2) + 15 rho^2 S^(-7/2) along it (S = rho^2 + t >= rho^2), so it is at most
// 12 S^(-5/2) and K's at most 6 |t2 - t1| rmin^-5. K's linear part about the centroid
// integrates to 0 over the part, so what is left is at most 3 |t2 - t1| rmin^-5 times the
// part's int |d - centroid|^2, itself within the rectangle's int |d - centre|^2; and
// rounding of the value, at most area |t2 - t1| rmin^-3 / 2.
double FlatCentroidBound(double lx, double ly, double rmin, double w1, double ubar, double area) {
    const double dt = std::fabs(ubar - w1 * w1);
    const double polar = lx * ly * (lx * lx + ly * ly) / 12;
    const double r2 = rmin * rmin;
    return 3 * dt / (r2 * r2 * rmin) * polar +
           16 * std::numeric_limits<double>::epsilon() * area * dt / (2 * r2 * rmin);
}

// A block with nodata: P its valid squares, u = (w0 - delta)^2 with w0 = z - q0 and
// delta = g.d + k |d|^2 (q as in ModelBlock). int_P w0^j comes from the moments, int_P w0 g.d
// from them and the squares' centres; k int_P |d|^2 (within 0 and the rectangle's) and
// int_P delta^2 (within 0 and area x max|delta|^2) are only bounded, so ubar is the middle
// of what int_P u may be, and |int_P (u - ubar)| <= H. Then with psi = phi_u at ubar:
// int_P phi(u) - phi(ubar) = psi(centre) int_P (u - ubar) + int_P (psi - psi(centre))
// (u - ubar) + the second order, at most pc H + range sqrt(area S) + 3/8 sm^(-5/2) S, S the
// part's int (u - ubar)^2 at most (its spread of w0^2 from the moments, plus what delta and
// ubar's offset add, by the triangle inequality); or rmin^-3 / 2 sqrt(area S). The flat
// rock over P at ubar is taken at P's centroid, within FlatCentroidBound, and the TIN's
// bulge over the sphere as in ModelBlock.
PartialModel ModelPartial(const Moments& m, const BlockSetting& b, double cellArea, double w1) {
    PartialModel r;
    r.bound = std::numeric_limits<double>::infinity();
    if (m.squares <= 0) return r;
    const double eps = std::numeric_limits<double>::epsilon();
    const double n = static_cast<double>(m.squares);
    const double Ap = n * cellArea;
    const double k = b.kappa;
    const double rc2 = b.cx * b.cx + b.cy * b.cy;
    const double q0 = b.zp + k * rc2 + b.shift;
    const double gx = 2 * k * b.cx, gy = 2 * k * b.cy;
    const double Dx = m.sx * cellArea, Dy = m.sy * cellArea;  // int_P d
    r.cx = m.sx / n;
    r.cy = m.sy / n;
    r.area = Ap;
    const double q02 = q0 * q0;
    const double W2 = m.m2 - 2 * q0 * m.m0 + q02 * Ap;
    const double W4 = m.m4 - 4 * q0 * m.m3 + 6 * q02 * m.m2 - 4 * q02 * q0 * m.m0 + q02 * q02 * Ap;
    const double cross = gx * (m.mx - q0 * Dx) + gy * (m.my - q0 * Dy) + k * (m.mxx + m.myy);
    const double lx = b.lx, ly = b.ly;
    const double jmax = lx * ly * (lx * lx + ly * ly) / 12;
    const double half = std::sqrt(lx * lx + ly * ly) / 2;
    const double delta = std::hypot(gx, gy) * half + k * half * half;
    const double lo = std::min(0.0, 2 * k * q0 * jmax);
    const double hi = std::max(0.0, 2 * k * q0 * jmax) + Ap * delta * delta;
    const double ut = (W2 - 2 * cross + (lo + hi) / 2) / Ap;
    const URange ur = RangeOfU(m, b);
    const double umin = ur.umin, umax = ur.umax, du = umax - umin, wabs = ur.wabs;
    r.ubar = std::clamp(ut, umin, umax);
    const double H = (hi - lo) / 2 + Ap * std::fabs(r.ubar - ut) +
                     16 * eps *
                         (std::fabs(m.m2) + 2 * std::fabs(q0 * m.m0) + q02 * Ap +
                          2 * (std::fabs(gx) * (std::fabs(m.mx) + std::fabs(q0 * Dx)) +
                               std::fabs(gy) * (std::fabs(m.my) + std::fabs(q0 * Dy)) +
                               k * std::fabs(m.mxx + m.myy)));
    const double size4 = std::fabs(m.m4) + 4 * std::fabs(q0 * m.m3) + 6 * q02 * std::fabs(m.m2) +
                         4 * q02 * std::fabs(q0 * m.m0) + q02 * q02 * Ap + W2 * W2 / Ap;
    const double spread0 = std::max(0.0, W4 - W2 * W2 / Ap) + 32 * eps * size4;
    const double l2 = std::sqrt(spread0) + std::sqrt(Ap) * (std::fabs(W2 / Ap - r.ubar) +
                                                            2 * wabs * delta + delta * delta);
    const double S = std::min(l2 * l2, Ap * du * du);
    const auto psi = [&](double r2) { return 0.5 / std::pow(r2 + r.ubar, 1.5); };
    const double pc = psi(rc2);
    const double range = std::max(psi(b.rmin * b.rmin) - pc, pc - psi(b.rmax * b.rmax));
    const double sm = b.rmin * b.rmin + umin;
    const double r3 = b.rmin * b.rmin * b.rmin;
    const double centred =
        pc * H + range * std::sqrt(Ap * S) + 0.375 / (sm * sm * std::sqrt(sm)) * S;
    const double lipschitz = 0.5 / r3 * std::min(du * Ap, std::sqrt(Ap * S));
    const double bump = 0.5 / r3 * Ap * (2 * wabs * b.bumpMax + b.bumpMax * b.bumpMax);
    r.bound =
        std::min(centred, lipschitz) + bump + FlatCentroidBound(lx, ly, b.rmin, w1, r.ubar, Ap);
    return r;
}

}  // namespace kestrum::outer
