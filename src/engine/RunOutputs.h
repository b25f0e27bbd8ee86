// The files a run writes, a station at a time in station order: the result file and, when
// asked for, the CSV and GeoPackage tables, with the resume data beside the result file
// that lets a stopped run be continued where it stopped.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/Phrase.h"
#include "data/Typy.h"
#include "engine/ResultFile.h"
#include "engine/StationResult.h"
#include "engine/StationTable.h"
#include "gravity/Constants.h"

namespace kestrum {

// What the files show of a run besides each station's result.
struct OutputContext {
    std::span<const TDanePunktu> stations;
    // Per station, where known: its height less the terrain's (the tables' dz_m).
    std::span<const std::optional<double>> heightDifferences;
    double density = 0, radius = 0, flatRadius = 0;
    bool outerZone = false;  // the tables carry the outer zone's columns
    std::string srsWkt;      // the terrain's coordinate system, for the GeoPackage
    // Per station, where known: the regional DEM's height less its z (dz_regional_m).
    std::span<const std::optional<double>> regionalHeightDifferences = {};
    // Per station: its name; a table's names go into a text station column.
    std::span<const std::string> names{};
    bool textNames = false;
    // The complete Bouguer anomaly's columns: per station its observed gravity (mGal,
    // where observed) and geodetic latitude (degrees), and the reach of the Bouguer cap.
    bool anomaly = false;
    std::span<const std::optional<double>> gravity{};
    std::span<const double> latitudes{};
    double capArc = kOuterRadius, capEarthRadius = kEarthRadius;
    bool media = false;  // water or a density map: the tables carry their columns
};

// The resume data of a result file: the file beside it, whose text names the inputs (by
// their contents) and the settings of the run that writes it.
std::string ResumeDataPath(const std::string& result);

class RunOutputs {
  public:
    struct Files {
        std::string result;
        std::string csv, gpkg;    // empty: not written
        bool resumeData = false;  // write the resume data beside the result file
    };

    // The stations and heights the context names must outlive the outputs.
    explicit RunOutputs(const OutputContext& context);
    ~RunOutputs();
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    // Opens every file and returns the first station still to write. Fresh (resume false):
    // creates the files (the result file emptied) and writes the resume data; returns 0.
    // Resuming: the resume data must name this run's fingerprint, else nothing is touched
    // and the reason comes back in why; every file keeps the stations all of them
    // hold whole (a partly written last line is dropped) and the rest is written anew. A
    // result file that is not there yet starts the run from its first station. I/O errors
    // raise.
    std::optional<int> Open(const Files& files, bool resume, const std::string& fingerprint,
                            Detail& why);
    // Station n's line in every file; n follows the one written before.
    void Write(int n, const StationResult& r);
    // Closes every file; raises when one cannot be finished.
    void Close();

  private:
    std::vector<std::optional<double>> Row(int n, const StationResult& r) const;

    OutputContext context_;
    std::unique_ptr<ResultFile> result_;
    std::unique_ptr<TableStream> csv_, gpkg_;
};

// The columns of the station tables, in order; with an outer zone, its parts beside them;
// then with the anomaly its terms; last, with water or a density map, what the water made
// and the density at the station. textNames: the station column holds text.
std::vector<ColumnSpec> StationColumns(bool outerZone = false, bool textNames = false,
                                       bool anomaly = false, bool media = false);

}  // namespace kestrum
