/*
 * Wraps GDAL for reading one elevation band. A driver list built once leaves out XYZ, an
 * error-handler guard silences GDAL and collects its failures, and GdalBand opens a raster,
 * refuses unsuitable ones and reads windows of cells scaled to metres. Open resets the object,
 * runs Check, and closes again on any refusal, so a failed Open leaves the same empty state as
 * Close. Check fills the fields as it validates, and Read relies on the band_, scale_ and
 * vertices_ it set. The free functions at the end turn user input, WKT and points into systems,
 * names and latitudes, each under its own guard.
 */
#include "data/GdalBand.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "data/TextCursor.h"

namespace kestrum {

namespace {

// Every raster driver but XYZ, which would take our own text point files as grids.
const char* const* RasterDrivers() {
    // Filled once inside call_once; list holds pointers into names, so names must not change after
    // list is built.
    static std::vector<std::string> names;
    static std::vector<const char*> list;
    static std::once_flag once;
    std::call_once(once, [] {
        // Drivers must be registered before they can be counted and filtered below.
        GDALAllRegister();
        // GDAL's own block cache defaults to a share of the machine's memory (1.2 GB of 24):
        // every raster here is read by windows that the run keeps itself, so GDAL needs
        // only enough for the blocks of one window row. A user's GDAL_CACHEMAX stands.
        if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr)
            GDALSetCacheMax64(kGdalCacheBytes);
#ifdef __GLIBC__
        // Tiles of a few MB come and go on several threads: glibc, once a large block has
        // been freed, raises its mmap threshold and keeps such tiles in the threads' arenas,
        // where they stay resident (70 MB more at the peak of a 340 km regional DEM). A fixed
        // threshold hands every large block back when freed. A user's tunables stand.
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        // Any tunables string that mentions mmap_threshold counts as the user's own setting and is
        // left alone.
        if (tunables == nullptr || std::strstr(tunables, "mmap_threshold") == nullptr)
            mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
        for (int k = 0; k < GDALGetDriverCount(); ++k) {
            GDALDriverH d = GDALGetDriver(k);
            const char* raster = GDALGetMetadataItem(d, GDAL_DCAP_RASTER, nullptr);
            const std::string name = GDALGetDriverShortName(d);
            // Only drivers whose raster capability is exactly "YES" are listed.
            if (raster != nullptr && std::strcmp(raster, "YES") == 0 && name != "XYZ")
                names.push_back(name);
        }
        for (const std::string& n : names)
            list.push_back(n.c_str());
        // GDALOpenEx expects the allowed-driver list to end with a null pointer.
        list.push_back(nullptr);
    });
    // Every call returns the same null-terminated array, so callers may keep the pointer.
    return list.data();
}

GDALDatasetH OpenRaster(const std::string& path) {
    // Read-only, raster-only, and limited to the listed drivers, so an XYZ text file never opens
    // here.
    return GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, RasterDrivers(), nullptr,
                      nullptr);
}

bool AllFinite(std::span<const double> values) {
    // An empty span counts as all finite.
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

QuietGdal::QuietGdal() {
    // This object is the handler's user data, which Handler reads back; the reset clears GDAL's
    // last-error record for the calls made under the guard.
    CPLPushErrorHandlerEx(&QuietGdal::Handler, this);
    CPLErrorReset();
}

QuietGdal::~QuietGdal() {
    CPLErrorReset();
    // Popping restores the handler that was active before, so guards must nest like scopes on one
    // thread.
    CPLPopErrorHandler();
}

void CPL_STDCALL QuietGdal::Handler(CPLErr level, CPLErrorNum, const char* msg) {
    auto* self = static_cast<QuietGdal*>(CPLGetErrorHandlerUserData());
    // Warnings and debug messages are dropped; only failures and worse are kept, joined as "a; b"
    // for two messages a and b.
    if (self == nullptr || level < CE_Failure || msg == nullptr) return;
    if (!self->messages_.empty()) self->messages_ += "; ";
    self->messages_ += msg;
}

bool RefuseFile(ReadError* err, const std::string& path, Phrase reason) {
    FillReadError(err, 0, path, std::move(reason));
    return false;
}

bool RefuseFile(ReadError* err, const std::string& path, std::string reason) {
    FillReadError(err, 0, path, std::move(reason));
    return false;
}

bool ReadCells(GDALRasterBandH band, int col, int row, int w, int h, double* out,
               std::size_t stride) {
    // The guard keeps a failed read from printing; the stride in doubles becomes GDAL's line
    // spacing in bytes.
    QuietGdal quiet;
    return GDALRasterIOEx(band, GF_Read, col, row, w, h, out, w, h, GDT_Float64, sizeof(double),
                          static_cast<GSpacing>(stride * sizeof(double)), nullptr) == CE_None;
}

std::optional<double> MetresPerHeightUnit(const std::string& unit) {
    // Case, spaces, underscores, hyphens and brackets vary between writers: "Foot_US",
    // "us-ft", "foot (US survey)".
    std::string key;
    // Only letters and digits survive, lowercased: "Foot_US" becomes "footus", "us-ft" becomes
    // "usft", and an empty unit, or one with no letters or digits, becomes "" and maps to metres.
    for (const char c : unit)
        if (std::isalnum(static_cast<unsigned char>(c)))
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::vector<std::pair<std::vector<std::string>, double>> kUnits = {
        {{"", "m", "metre", "meter", "metres", "meters"}, 1.0},
        {{"ft", "foot", "feet", "internationalfoot", "internationalfeet", "footinternational",
          "intlfoot", "ftintl"},
         0.3048},
        {{"usft", "ftus", "footus", "feetus", "usfoot", "usfeet", "ussurveyfoot", "ussurveyfeet",
          "surveyfoot", "footussurvey", "ussft"},
         1200.0 / 3937.0},
    };
    // Each key appears in only one list, so the match is unambiguous.
    for (const auto& [names, metres] : kUnits)
        if (std::find(names.begin(), names.end(), key) != names.end()) return metres;
    return std::nullopt;
}

GdalBand::~GdalBand() {
    Close();
}

// Delegates to move assignment; the members start at their defaults, so the Close it calls has
// nothing to release.
GdalBand::GdalBand(GdalBand&& other) noexcept {
    *this = std::move(other);
}

GdalBand& GdalBand::operator=(GdalBand&& other) noexcept {
    if (this != &other) {
        Close();
        // The exchanges leave the source with null handles, so its destructor closes nothing the
        // target now owns.
        ds_ = std::exchange(other.ds_, nullptr);
        band_ = std::exchange(other.band_, nullptr);
        path_ = std::move(other.path_);
        number_ = other.number_;
        columns_ = other.columns_;
        rows_ = other.rows_;
        blockRows_ = other.blockRows_;
        gt_ = other.gt_;
        det_ = other.det_;
        inverse_ = other.inverse_;
        wkt_ = std::move(other.wkt_);
        vertices_ = other.vertices_;
        scale_ = other.scale_;
    }
    return *this;
}

bool GdalBand::Opens(const std::string& path) {
    // Called first so the drivers are registered and the cache and allocator settings are applied
    // before any open.
    RasterDrivers();
    QuietGdal quiet;
    GDALDatasetH ds = OpenRaster(path);
    if (ds == nullptr) return false;
    GDALClose(ds);
    return true;
}

void GdalBand::Close() {
    if (ds_ != nullptr) {
        QuietGdal quiet;
        GDALClose(ds_);
    }
    ds_ = nullptr;
    band_ = nullptr;
    path_.clear();
    // Restores the same values as the member initializers, so a closed object matches a new one.
    number_ = columns_ = rows_ = 0;
    blockRows_ = 1;
    gt_ = {};
    det_ = 1;
    inverse_ = {};
    wkt_.clear();
    vertices_ = VertexTest{};
    scale_ = 1;
}

bool GdalBand::Open(const std::string& path, int band, ReadError* err) {
    Close();
    // Check may have set some fields or opened the dataset before refusing; this Close releases
    // them.
    if (Check(path, band, err)) return true;
    Close();
    return false;
}

bool GdalBand::Check(const std::string& path, int band, ReadError* err) {
    RasterDrivers();
    QuietGdal quiet;
    std::error_code ec;
    // The error_code overload keeps a bad path from throwing; folders are refused before GDAL sees
    // them.
    if (std::filesystem::is_directory(path, ec))
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-folder")));
    VSIStatBufL st;
    // A missing file gets its own reason, separate from a file that exists but is not a raster.
    if (VSIStatL(path.c_str(), &st) != 0) {
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-cannot-open")));
    }
    // path_ and ds_ are set before the checks, so a later refusal leaves them for Open's second
    // Close.
    path_ = path;
    ds_ = OpenRaster(path);
    if (ds_ == nullptr) return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-not-a-raster")));
    // A raster without a coordinate system is accepted, with wkt_ left empty.
    if (OGRSpatialReferenceH srs = GDALGetSpatialRef(ds_)) {
        if (OSRIsGeographic(srs)) {
            return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-geographic")));
        }
        if (OSRIsGeocentric(srs)) {
            return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-geocentric")));
        }
        if (!OSRIsProjected(srs) && !OSRIsLocal(srs)) {
            return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-not-projected")));
        }
        char* unit = nullptr;
        // The linear unit must be exactly one metre; the unit's name, or "?" when GDAL gives none,
        // goes into the reason.
        if (OSRGetLinearUnits(srs, &unit) != 1.0) {
            return RefuseFile(err, path,
                              Phrase(KESTRUM_TRID("read-raster-length-unit"),
                                     {ShownText(unit != nullptr ? unit : "?")}));
        }
        if (const char* wkt = GDALGetProjectionRef(ds_)) wkt_ = wkt;
    }

    std::array<double, 6>& gt = gt_;
    if (GDALGetGeoTransform(ds_, gt.data()) != CE_None) {
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-no-georeference")));
    }
    // Determinant of the linear part [[gt1, gt2], [gt4, gt5]]; for north-up 1 m cells (gt1 = 1,
    // gt5 = -1, gt2 = gt4 = 0) it is -1 and the inverse is {1, 0, 0, -1}.
    const double det = det_ = gt[1] * gt[5] - gt[2] * gt[4];
    inverse_ = {gt[5] / det, -gt[2] / det, -gt[4] / det, gt[1] / det};
    // Dividing by a zero determinant gives infinite or NaN entries rather than trapping, so the
    // test after the division still refuses.
    if (det == 0 || !std::isfinite(det) || !AllFinite(gt) || !AllFinite(inverse_)) {
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-degenerate")));
    }

    const int count = GDALGetRasterCount(ds_);
    if (count < 1) return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-no-band")));
    // Band 0 means none was named: accepted only for a single-band raster, then used as band 1.
    // With 3 bands, 0 is refused with the count 3 and 4 as no such band.
    if (band == 0 && count > 1) {
        return RefuseFile(err, path,
                          Phrase(KESTRUM_TRID("read-raster-bands"), {std::to_string(count)}));
    }
    if (band < 0 || band > count) {
        return RefuseFile(err, path,
                          Phrase(KESTRUM_TRID("read-raster-no-such-band"),
                                 {std::to_string(band), std::to_string(count)}));
    }
    number_ = band == 0 ? 1 : band;
    band_ = GDALGetRasterBand(ds_, number_);
    const GDALDataType type = GDALGetRasterDataType(band_);
    if (GDALDataTypeIsComplex(type)) {
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-complex")));
    }
    columns_ = GDALGetRasterXSize(ds_);
    rows_ = GDALGetRasterYSize(ds_);
    if (columns_ < 1 || rows_ < 1)
        return RefuseFile(err, path, Phrase(KESTRUM_TRID("read-raster-no-cell")));
    const char* unit = GDALGetRasterUnitType(band_);
    // A null unit is treated as no unit, which counts as metres.
    const std::string unitName = unit != nullptr ? unit : "";
    const std::optional<double> metres = MetresPerHeightUnit(unitName);
    if (!metres) {
        return RefuseFile(err, path,
                          Phrase(KESTRUM_TRID("read-raster-height-unit"), {ShownText(unitName)}));
    }
    scale_ = *metres;

    int has = 0;
    double nodata = 0;
    // Int64 and UInt64 bands take their nodata value through their own typed getters; it is then
    // converted to double.
    if (type == GDT_Int64) {
        nodata = static_cast<double>(GDALGetRasterNoDataValueAsInt64(band_, &has));
    } else if (type == GDT_UInt64) {
        nodata = static_cast<double>(GDALGetRasterNoDataValueAsUInt64(band_, &has));
    } else {
        nodata = GDALGetRasterNoDataValue(band_, &has);
    }
    // Without a nodata value every finite cell is a vertex; float32 makes IsVertex compare in
    // float.
    if (has) vertices_.nodata = nodata;
    vertices_.float32 = type == GDT_Float32;
    int blockColumns = 0;
    GDALGetBlockSize(band_, &blockColumns, &blockRows_);
    // Clamped so a reported block height of 0 still gives at least one row.
    blockRows_ = std::max(blockRows_, 1);
    return true;
}

bool GdalBand::Read(int col, int row, int w, int h, double* out, std::size_t stride,
                    ReadError* err) const {
    if (ReadCells(band_, col, row, w, h, out, stride)) {
        // Only bands not in metres are rewritten; a metre band returns raw values, nodata
        // included.
        if (scale_ != 1) {
            for (int j = 0; j < h; ++j) {
                double* r = out + static_cast<std::size_t>(j) * stride;
                for (int i = 0; i < w; ++i)
                    r[i] = vertices_.IsVertex(r[i]) ? r[i] * scale_ : std::nan("");
            }
        }
        return true;
    }
    // The ranges in the reason are inclusive: row 10 with h = 5 is shown as rows 10 to 14.
    return RefuseFile(err, path_,
                      Phrase(KESTRUM_TRID("read-raster-cells-failed"),
                             {std::to_string(row), std::to_string(row + h - 1), std::to_string(col),
                              std::to_string(col + w - 1)}));
}

bool SameCoordinateSystem(const std::string& a, const std::string& b) {
    // An empty WKT on either side has nothing to disagree with, so it counts as the same.
    if (a.empty() || b.empty()) return true;
    QuietGdal quiet;
    OGRSpatialReferenceH sa = OSRNewSpatialReference(a.c_str());
    OGRSpatialReferenceH sb = OSRNewSpatialReference(b.c_str());
    // A WKT that does not parse gives a null handle and so "not the same"; each handle created is
    // destroyed.
    const bool same = sa != nullptr && sb != nullptr && OSRIsSame(sa, sb) != 0;
    if (sa != nullptr) OSRDestroySpatialReference(sa);
    if (sb != nullptr) OSRDestroySpatialReference(sb);
    return same;
}

std::string CoordinateSystemName(const std::string& wkt) {
    QuietGdal quiet;
    OGRSpatialReferenceH s = OSRNewSpatialReference(wkt.c_str());
    if (s == nullptr) return "?";
    std::string name;
    const char* authority = OSRGetAuthorityName(s, nullptr);
    const char* code = OSRGetAuthorityCode(s, nullptr);
    const char* own = OSRGetName(s);
    if (own != nullptr) name = own;
    if (authority != nullptr && code != nullptr) {
        // The name comes first and the code follows after a comma; with no name the result is just
        // the "authority:code" part.
        name += (name.empty() ? "" : ", ") + std::string(authority) + ":" + code;
    }
    OSRDestroySpatialReference(s);
    return name.empty() ? "?" : name;
}

bool CoordinateSystemWkt(const std::string& code, std::string& wkt, Phrase& reason) {
    QuietGdal quiet;
    OGRSpatialReference srs;
    // An empty code is refused without asking OSR; the reason carries GDAL's collected messages
    // when there are any.
    if (code.empty() || srs.SetFromUserInput(code.c_str()) != OGRERR_NONE) {
        reason = quiet.Messages().empty()
                     ? Phrase(KESTRUM_TRID("read-crs-unknown"), {code})
                     : Phrase(KESTRUM_TRID("read-crs-unknown-why"), {code, quiet.Messages()});
        return false;
    }
    char* text = nullptr;
    if (srs.exportToWkt(&text) != OGRERR_NONE || text == nullptr) {
        // Any text from a failed export is freed before refusing.
        CPLFree(text);
        reason = Phrase(KESTRUM_TRID("read-crs-no-wkt"), {code});
        return false;
    }
    wkt = text;
    CPLFree(text);
    return true;
}

bool GeodeticLatitudes(const std::string& wkt, std::span<const double> x, std::span<const double> y,
                       std::vector<double>& latitudes, Phrase& reason) {
    QuietGdal quiet;
    OGRSpatialReference srs;
    // A system without a DATUM node has no ellipsoid to give latitudes on, so it is refused.
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE || srs.GetAttrNode("DATUM") == nullptr) {
        reason = Phrase(KESTRUM_TRID("read-crs-no-ellipsoid"), {CoordinateSystemName(wkt)});
        return false;
    }
    OGRSpatialReference geographic;
    // The geographic system is copied from the system's own, so the latitudes are on its datum.
    geographic.CopyGeogCSFrom(&srs);
    // Longitude first, latitude second, whatever order the systems declare.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> to(
        OGRCreateCoordinateTransformation(&srs, &geographic));
    if (!to) {
        reason = Phrase(KESTRUM_TRID("read-crs-no-latitude"), {CoordinateSystemName(wkt)});
        return false;
    }
    // Transform works in place: lon starts as x and is discarded, while latitudes starts as y and
    // ends as the latitudes.
    std::vector<double> lon(x.begin(), x.end());
    latitudes.assign(y.begin(), y.end());
    std::vector<int> ok(x.size(), 0);
    // Empty input skips the transform and succeeds with no latitudes. On failure the first point
    // flagged is reported, and a general reason is given when none is flagged.
    if (!x.empty() && !to->Transform(x.size(), lon.data(), latitudes.data(), nullptr, ok.data())) {
        for (std::size_t i = 0; i < ok.size(); ++i) {
            if (ok[i] == 0) {
                reason =
                    Phrase(KESTRUM_TRID("read-crs-point-no-latitude"),
                           {std::to_string(x[i]), std::to_string(y[i]), CoordinateSystemName(wkt)});
                return false;
            }
        }
        reason = Phrase(KESTRUM_TRID("read-crs-no-latitudes"));
        return false;
    }
    return true;
}

}  // namespace kestrum
