/*
 * Opens and writes the result file and the optional CSV and GeoPackage tables of a run, and
 * decides where a resumed run picks up. Open either creates every file and writes the resume data
 * (the header then the fingerprint), or checks the stored data against the fingerprint and cuts
 * every file back to the stations they all hold whole. Write then adds one station to each file,
 * building the table values with Row. StationColumns and Row must yield the same columns in the
 * same order for every combination of flags. Close finishes the files.
 */
#include "engine/RunOutputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gravity/Anomaly.h"

namespace kestrum {

namespace {

namespace fs = std::filesystem;

// 2: the outer zone counts the ground around the inner triangles, not only beyond the
// reading radius, so a result file begun by version 1 is not continued.
constexpr const char* kResumeHeader = "kestrum resume data 2\n";

// A missing or unreadable file comes back as an empty string, which Open takes as no resume data.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The byte after each complete line (ended by CR LF).
std::vector<std::size_t> LineEnds(const std::string& text) {
    std::vector<std::size_t> ends;
    // "a\r\nb\r\nc" gives ends {3, 6}; "c" lacks its CR LF and is not counted, which is how a
    // partly written last line is dropped.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ends.push_back(at + 2);
    return ends;
}

}  // namespace

std::string ResumeDataPath(const std::string& result) {
    return result + ".kestrum";
}

std::vector<ColumnSpec> StationColumns(bool outerZone, bool textNames, bool anomaly, bool media) {
    // The order here is the order in which Row lays out its values.
    std::vector<ColumnSpec> c = {{"station", !textNames, textNames},
                                 {"x", false},
                                 {"y", false},
                                 {"z", false},
                                 {"st", false},
                                 {"correction_mgal", false},
                                 {"dz_m", false},
                                 {"triangles", true},
                                 {"density_gcc", false},
                                 {"radius_m", false},
                                 {"flat_radius_m", false},
                                 {"inner_coverage", false}};
    if (outerZone) {
        for (const char* name : {"inner_mgal", "outer_mgal", "total_mgal", "bullard_b_mgal",
                                 "outer_coverage", "dz_regional_m"}) {
            c.push_back({name, false});
        }
    }
    if (anomaly) {
        for (const char* name :
             {"latitude_deg", "normal_gravity_mgal", "atmospheric_correction_mgal",
              "free_air_anomaly_mgal", "bouguer_cap_mgal", "complete_bouguer_anomaly_mgal"}) {
            c.push_back({name, false});
        }
    }
    if (media) {
        c.push_back({"water_mgal", false});
        c.push_back({"density", false});
    }
    return c;
}

RunOutputs::RunOutputs(const OutputContext& context) : context_(context) {}

RunOutputs::~RunOutputs() = default;

std::optional<int> RunOutputs::Open(const Files& files, bool resume, const std::string& fingerprint,
                                    Detail& why) {
    const std::vector<ColumnSpec> columns =
        StationColumns(context_.outerZone, context_.textNames, context_.anomaly, context_.media);
    std::error_code ec;
    // An error from exists counts as the file not being there, so such a resume starts from the
    // first station.
    const bool continuing = resume && fs::exists(files.result, ec);
    if (!continuing) {
        if (files.resumeData) {
            // Written before the first line, so that any line on disk has its data beside.
            const std::string path = ResumeDataPath(files.result);
            // Written under a temporary name and then renamed, so the real name never holds
            // half-written resume data.
            const std::string tmp = path + ".tmp";
            {
                std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
                out << kResumeHeader << fingerprint;
                out.flush();
                // Checked after the flush, so a failed write raises before any result file is
                // created.
                if (!out) throw PhraseError({Phrase(KESTRUM_TRID("io-resume-data"), {tmp})});
            }
            fs::rename(tmp, path);
        }
        result_ = std::make_unique<ResultFile>(files.result);
        if (!files.csv.empty()) csv_ = OpenCsvStream(files.csv, columns, false);
        if (!files.gpkg.empty())
            gpkg_ = OpenGpkgStream(files.gpkg, columns, 1, 2, context_.srsWkt, false);
        return 0;
    }

    const std::string data = ReadAll(ResumeDataPath(files.result));
    if (data.empty()) {
        why = {Phrase(KESTRUM_TRID("run-detail-no-resume-data"), {ResumeDataPath(files.result)})};
        return std::nullopt;
    }
    // The whole text must match, header included, so data from a file of another header version is
    // refused.
    if (data != kResumeHeader + fingerprint) {
        why = {Phrase(KESTRUM_TRID("run-detail-other-inputs"))};
        // Name the first setting or input that differs.
        const auto lines = [](const std::string& t) {
            std::vector<std::string> out;
            std::istringstream in(t);
            for (std::string l; std::getline(in, l);)
                out.push_back(l);
            return out;
        };
        // The header is stripped (min guards a shorter file) and the rest compared line by line; a
        // line present on one side only is compared with an empty line.
        const auto was = lines(data.substr(std::min(data.size(), std::strlen(kResumeHeader))));
        const auto now = lines(fingerprint);
        for (std::size_t k = 0; k < std::max(was.size(), now.size()); ++k) {
            const std::string a = k < was.size() ? was[k] : "", b = k < now.size() ? now[k] : "";
            if (a != b) {
                why.push_back(Phrase(KESTRUM_TRID("run-detail-was-is"), {a, b}));
                break;
            }
        }
        return std::nullopt;
    }
    const std::string text = ReadAll(files.result);
    const std::vector<std::size_t> ends = LineEnds(text);
    // keep starts as the number of complete result lines and shrinks to each table's rows and the
    // station count: 10 lines, a CSV of 9 rows and 12 stations give 9.
    std::size_t keep = ends.size();
    if (!files.csv.empty()) {
        csv_ = OpenCsvStream(files.csv, columns, true);
        keep = std::min(keep, csv_->Rows());
    }
    if (!files.gpkg.empty()) {
        gpkg_ = OpenGpkgStream(files.gpkg, columns, 1, 2, context_.srsWkt, true);
        keep = std::min(keep, gpkg_->Rows());
    }
    keep = std::min(keep, context_.stations.size());
    // ends[keep - 1] is the byte after the keep-th line, so the file is cut there; a keep of 0
    // empties it.
    result_ = std::make_unique<ResultFile>(files.result, keep == 0 ? 0 : ends[keep - 1]);
    if (csv_) csv_->Truncate(keep);
    if (gpkg_) gpkg_->Truncate(keep);
    // The number kept is also the index of the first station still to write.
    return static_cast<int>(keep);
}

std::vector<std::optional<double>> RunOutputs::Row(int n, const StationResult& r) const {
    const auto k = static_cast<std::size_t>(n);
    const TDanePunktu& s = context_.stations[k];
    // heightDifferences may be shorter than the stations; a station past its end gets an empty
    // dz_m.
    const std::optional<double> dz =
        k < context_.heightDifferences.size() ? context_.heightDifferences[k] : std::nullopt;
    std::vector<std::optional<double>> row = {
        context_.textNames ? std::nullopt : std::optional<double>(static_cast<double>(s.nr)),
        s.x,
        s.y,
        s.z,
        s.st,
        r.correction,
        dz,
        static_cast<double>(r.triangles),
        context_.density,
        context_.radius,
        context_.flatRadius,
        std::isfinite(r.innerCoverage) ? std::optional<double>(r.innerCoverage) : std::nullopt};
    if (context_.outerZone) {
        // Matches the outer columns: inner, outer, total (the correction), bullard_b,
        // outer_coverage, then dz_regional_m.
        for (double v : {r.inner, r.outer, r.correction, r.bullardB, r.coverage})
            row.push_back(v);
        row.push_back(k < context_.regionalHeightDifferences.size()
                          ? context_.regionalHeightDifferences[k]
                          : std::nullopt);
    }
    if (context_.anomaly) {
        // The gravity module gives every term; here they are only put together.
        const double h = s.z + s.st, lat = context_.latitudes[k];
        const std::optional<double> g = context_.gravity[k];
        const double cap =
            BouguerCap(h, context_.density, context_.capArc, context_.capEarthRadius);
        std::optional<double> freeAir, complete;
        if (g) {
            freeAir = FreeAirAnomaly(*g, lat, h);
            // Without observed gravity, the free-air and complete anomalies stay empty while the
            // other terms are still written.
            complete = *freeAir - cap + r.correction;
        }
        for (std::optional<double> v :
             {std::optional<double>(lat), std::optional<double>(NormalGravity(lat)),
              std::optional<double>(AtmosphericCorrection(h)), freeAir, std::optional<double>(cap),
              complete}) {
            row.push_back(v);
        }
    }
    if (context_.media) {
        row.push_back(r.water);
        row.push_back(r.density);
    }
    return row;
}

void RunOutputs::Write(int n, const StationResult& r) {
    const auto k = static_cast<std::size_t>(n);
    const TDanePunktu& s = context_.stations[k];
    // A station past the end of names is written by its number.
    if (k < context_.names.size()) {
        result_->WriteLine(ResultLine(context_.names[k], s.x, s.y, s.z + s.st, r.correction));
    } else {
        result_->WriteLine(ResultLine(s.nr, s.x, s.y, s.z + s.st, r.correction));
    }
    // The row is built only when a table is open to take it.
    if (csv_ || gpkg_) {
        const std::vector<std::optional<double>> row = Row(n, r);
        std::vector<std::string> texts;
        if (context_.textNames && k < context_.names.size()) texts.push_back(context_.names[k]);
        if (csv_) csv_->Append(row, texts);
        if (gpkg_) gpkg_->Append(row, texts);
    }
}

void RunOutputs::Close() {
    // The result file is closed first, then the CSV and the GeoPackage.
    if (result_) result_->Close();
    if (csv_) csv_->Close();
    if (gpkg_) gpkg_->Close();
}

}  // namespace kestrum
