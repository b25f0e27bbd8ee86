// Attraction of a semi-infinite vertical prism under one terrain triangle, seen from a
// station at the origin. Pure functions: they read their arguments and write only their
// outputs; no state, no allocation.
#pragma once

#include "data/Typy.h"

namespace kestrum {

// Rotates the triangle (vertices relative to the station) into a frame in its own plane.
// Sets cnz (vertical component of the unit normal as ordered) and dist (distance of the
// plane from the station); rewrites xx, yy, zz unless the plane is vertical or level.
void TURN(Tmatrix3& xx, Tmatrix3& yy, Tmatrix3& zz, double& cnz, double& dist);

// dg = ro * cnz * |S|, S the sum of the three edge integrals of the rotated triangle.
void DELTAG(const Tmatrix3& xx, const Tmatrix3& yy, const double& ro, double& dg, const double& cnz,
            const double& dist);

int SGN(const double& xx);

// DELTAG's steps and the kernel's tolerances, open to the tests only.
namespace detail {

// An edge whose line meets the y axis with a squared intercept no larger than this is taken
// to pass through the station: seen end-on, it adds nothing.
inline constexpr double kInterceptSquared = 1e-10;
// Length of TURN's plane normal (twice the triangle's area) below which the triangle is taken
// as degenerate; the normal is then given this length instead, so the division stays finite.
inline constexpr double kNormalLength = 1e-10;

// Integral of one edge from (x2[0], y2[0]) to (x2[1], y2[1]).
void INTEGRAL(const Tmatrix2& x2, const Tmatrix2& y2, double& dgt, const double& dist);

// Closed form of the edge integral between the azimuths a and b. Where the edge's line
// passes so close to the origin, for its length, that the sine of an end's angle comes within
// 2^-26 of +-1, the plain formula would keep little more than rounding (or divide by zero);
// that case takes the limit form of the same terms.
void A_INTEGRAL(const double& a, const double& b, const double& alfa, const double& p,
                const double& dist, double& AI);

// Azimuth of the point (x, y), from 0 up to 2*pi.
double EARCTAN(const double& y, const double& x);

// Arc sine for |x| <= 1; +-pi/2 at x = +-1.
double ArcSin(const double& x);

}  // namespace detail

}  // namespace kestrum
