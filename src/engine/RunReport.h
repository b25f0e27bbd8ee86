// What a run keeps of its stations beside its files: the corrections, the triangles summed,
// the stations the warnings name and what the run spent its time on. The warnings, the map
// and the statistics after a run read it, whichever front end wrote the stations.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "engine/StationResult.h"

namespace kestrum {

// What the last run spent its time on, for the batch command's --stats.
struct RunStats {
    double reading = 0;        // reading the stations and the terrain, seconds
    double densifying = 0;     // densification
    double triangulating = 0;  // mesher
    double correction = 0;     // station loop, result file included
    long long prisms = 0;      // prisms evaluated (two per triangle used)
    int threads = 1;           // threads of the station loop
    bool reused = false;       // the terrain of the run before was used again
    // The outer zone: how its regional DEM's pyramid came to be and in how many seconds,
    // the stations' time summed over threads, their kernel elements (all and the most at one
    // station), the tiles of cells read from the raster and those found in the cache.
    enum class Pyramid { None, Built, Loaded, Kept };
    Pyramid pyramid = Pyramid::None;
    double pyramidSeconds = 0;
    int outerStations = 0;
    double outerSeconds = 0;
    long long outerElements = 0, outerElementsMost = 0;
    long long tilesRead = 0, tileHits = 0;
};

struct RunReport {
    // The corrections written, one per station line, in mGal.
    std::vector<double> Corrections;
    // Per station: the triangles summed.
    std::vector<int> TrianglesSummed;
    // Stations (0-based, ascending) that had no triangle within the reading radius: their
    // correction is 0 because nothing was summed, not because the terrain is flat.
    std::vector<int> StationsWithoutTriangles;
    // Per station: its ground height z less the terrain's height at its x, y (before any
    // station was merged into the terrain); none where there is no terrain.
    std::vector<std::optional<double>> HeightDifferences;
    // Stations (0-based, ascending) whose height differs from the terrain's by more than
    // the engine's tolerance.
    std::vector<int> StationsOffTheTerrain;
    // With an outer zone: the share of it that the regional terrain covers, per station,
    // and the stations (0-based, ascending) whose zone it does not cover whole.
    std::vector<double> OuterCoverage;
    std::vector<int> StationsPartlyCovered;
    // With an outer zone: its part of each station's correction, in mGal (NaN for stations
    // kept from an earlier run).
    std::vector<double> OuterZone;
    // Per station: the share of its reading disc that the terrain's triangles cover (NaN
    // where unknown), and the stations (0-based, ascending) where that is below 0.99.
    std::vector<double> InnerCoverage;
    std::vector<int> StationsPartlyOnTerrain;
    // Stations (0-based, ascending) whose share is unknown: the terrain could not be indexed.
    std::vector<int> StationsCoverageUnknown;
    // With a regional DEM, per station: the DEM's bilinear height at its x, y less its z
    // (positive where the DEM lies above the station; none outside the DEM or beside its
    // nodata) and the offset it may show without anything being wrong (NaN where none); the
    // stations (0-based, ascending) beyond four times that, and the median |offset| over the
    // stations against the median of what they may show (NaN without a regional DEM).
    std::vector<std::optional<double>> RegionalHeightDifferences;
    std::vector<double> RegionalOffsetAllowed;
    std::vector<int> StationsOffTheRegionalDem;
    double RegionalMedianOffset = std::numeric_limits<double>::quiet_NaN();
    double RegionalMedianAllowed = std::numeric_limits<double>::quiet_NaN();
    RunStats Stats;

    // Before the first station written: the stations before first were kept from an
    // earlier run, and keep the correction their line shows.
    void Begin(int first);
    // Station n, written after every station before it.
    void Record(int n, const StationResult& r);
};

}  // namespace kestrum
