// The numbers behind the map's scales, apart from any drawing: the colour scale of the
// corrections and its outliers, round tick values and lengths, the contour interval.
#pragma once

#include <span>
#include <vector>

namespace kestrum {

// Quantile of sorted values, linear between order statistics.
double Quantile(const std::vector<double>& sorted, double q);

// The colour scale of a run's corrections.
struct CorrectionScale {
    // The range of the corrections that are not outliers; sequential when all have one
    // sign, else diverging with white at zero.
    double low = 0, high = 1;
    bool diverging = false;
    double min = 0, max = 0;     // over every finite correction summed
    std::vector<bool> outliers;  // one per correction
};

// Outliers lie beyond Tukey's far fences (3 x IQR past the quartiles) of the finite
// corrections, with five of them at least. A station without triangles (`withoutTriangles`,
// may be shorter) has summed nothing, so its 0 takes no part.
CorrectionScale ScaleOf(std::span<const double> corrections,
                        const std::vector<bool>& withoutTriangles);

// Round tick values inside [from, to], about `count` of them, steps 1, 2 or 5 x 10^k.
std::vector<double> RoundTicks(double from, double to, int count);
// Decimals that show every tick of that step.
int DecimalsOf(double step);
// Round length of at most `target`: 1, 2 or 5 x 10^k; 0 for none.
double RoundLength(double target);
// A round contour interval of about a tenth of the heights' range; 0 where there would be
// more than 60 levels or the ground is level.
double ContourIntervalOf(double zmin, double zmax);

}  // namespace kestrum
