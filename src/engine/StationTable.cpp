#include "engine/StationTable.h"

#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace kestrum {

namespace {

namespace fs = std::filesystem;

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Letters, digits and "_" need no quoting in CSV nor in SQL.
bool PlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string Cell(const TableColumn& c, std::size_t row) {
    return "column " + c.name + ", row " + std::to_string(row + 1);
}

// Everything a writer relies on, checked before any file is touched.
void Check(const StationTable& table) {
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    for (const TableColumn& c : table.Columns()) {
        for (std::size_t r = 0; r < c.values.size(); ++r) {
            if (!c.values[r]) continue;
            const double v = *c.values[r];
            if (!std::isfinite(v)) {
                throw std::invalid_argument("The value in " + Cell(c, r) +
                                            " is not a finite number");
            }
            if (c.integer && (v != std::trunc(v) || v < kMin || v > kMax)) {
                throw std::invalid_argument("The value in " + Cell(c, r) +
                                            " is not a 32-bit whole number");
            }
        }
    }
}

// +0.0 turns a negative zero into zero: "-0" helps no reader.
void AppendNumber(std::string& out, const TableColumn& c, double v) {
    char buf[64];
    std::to_chars_result res;
    if (c.integer) {
        res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    } else {
        res = std::to_chars(buf, buf + sizeof buf, v + 0.0);
    }
    if (res.ec != std::errc()) throw std::runtime_error("cannot format " + c.name);
    out.append(buf, res.ptr);
}

[[noreturn]] void CsvFail(const char* what, const std::string& path, int err) {
    throw std::runtime_error(std::string(what) + " the CSV file " + path + ": " +
                             std::strerror(err));
}

// Collects GDAL's failure messages instead of letting GDAL print them. GDAL keeps its
// handler stack per thread, so this covers only the calls of the thread that made it.
class QuietGdal {
  public:
    QuietGdal() {
        CPLPushErrorHandlerEx(&QuietGdal::Handler, this);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;

    const std::string& Messages() const { return messages_; }

  private:
    static void CPL_STDCALL Handler(CPLErr level, CPLErrorNum, const char* msg) {
        auto* self = static_cast<QuietGdal*>(CPLGetErrorHandlerUserData());
        if (self == nullptr || level < CE_Failure || msg == nullptr) return;
        if (!self->messages_.empty()) self->messages_ += "; ";
        self->messages_ += msg;
    }
    std::string messages_;
};

void RegisterDrivers() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Removes the temporary GeoPackage and what SQLite may have left beside it.
void RemoveWithSidecars(const fs::path& p) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::remove(fs::path(p.string() + suffix), ec);
    }
}

class GpkgWriter {
  public:
    GpkgWriter(const std::string& path, const StationTable& table) : path_(path), table_(table) {}

    void Write(const std::string& xColumn, const std::string& yColumn, const std::string& srsWkt,
               bool overwrite) {
        for (const TableColumn& c : table_.Columns()) {
            if (SameNameIgnoringCase(c.name, "fid") || SameNameIgnoringCase(c.name, "geom")) {
                throw std::invalid_argument("The column name " + c.name +
                                            " is taken by the GeoPackage's own columns");
            }
        }
        x_ = &Coordinate(xColumn);
        y_ = &Coordinate(yColumn);
        ReadSrs(srsWkt);
        if (!overwrite) RefuseExisting();
        RegisterDrivers();
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        if (driver == nullptr) Fail("GDAL has no GPKG driver");

        static std::atomic<int> counter{0};
        const fs::path target(path_);
        // Ends in .gpkg, or the driver warns about the extension.
        tmp_ = target.parent_path() /
               ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter++) + ".gpkg");
        RemoveWithSidecars(tmp_);
        try {
            WriteFeatures(*driver);
            // Refuses again in case the file appeared while this one was written.
            if (!overwrite) RefuseExisting();
            std::error_code ec;
            fs::rename(tmp_, target, ec);
            if (ec) Fail("cannot move the written file into place: " + ec.message());
        } catch (...) {
            RemoveWithSidecars(tmp_);
            throw;
        }
    }

  private:
    [[noreturn]] void Fail(const std::string& why) const {
        throw std::runtime_error("cannot write the GeoPackage " + path_ + ": " + why);
    }
    // The reason OGR gave, or the step when it gave none.
    [[noreturn]] void FailOgr(const std::string& step) const {
        Fail(quiet_.Messages().empty() ? step : step + ": " + quiet_.Messages());
    }

    const TableColumn& Coordinate(const std::string& name) const {
        const TableColumn* c = table_.Find(name);
        if (c == nullptr) {
            throw std::invalid_argument("The table has no column " + name +
                                        " for the points' coordinates");
        }
        for (std::size_t r = 0; r < c->values.size(); ++r) {
            if (!c->values[r]) {
                throw std::invalid_argument("The coordinate in " + Cell(*c, r) + " is empty");
            }
        }
        return *c;
    }

    void ReadSrs(const std::string& wkt) {
        // GDAL 3.6 stores a layer without a system as "undefined geographic" (srs_id 0), so
        // readers would take metres for degrees; this name maps to srs_id -1 instead.
        const char* undefined = "LOCAL_CS[\"Undefined cartesian SRS\"]";
        srs_ = std::make_unique<OGRSpatialReference>();
        if (srs_->importFromWkt(wkt.empty() ? undefined : wkt.c_str()) != OGRERR_NONE) {
            FailOgr("the coordinate system is not valid WKT");
        }
        // Coordinates go in as given: first from xColumn, whatever axis order the WKT declares.
        srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }

    void RefuseExisting() const {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(path_, ec))) {
            Fail("the file already exists and may not be overwritten");
        }
    }

    void WriteFeatures(GDALDriver& driver) {
        GDALDatasetUniquePtr ds(driver.Create(tmp_.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!ds) FailOgr("cannot create the file");
        OGRLayer* layer = ds->CreateLayer(kGpkgLayer, srs_.get(), wkbPoint, nullptr);
        if (layer == nullptr) FailOgr("cannot create the layer");

        const auto& columns = table_.Columns();
        std::vector<int> field(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            OGRFieldDefn defn(columns[i].name.c_str(), columns[i].integer ? OFTInteger : OFTReal);
            if (layer->CreateField(&defn) != OGRERR_NONE) {
                FailOgr("cannot create the field " + columns[i].name);
            }
            field[i] = layer->GetLayerDefn()->GetFieldIndex(columns[i].name.c_str());
            if (field[i] < 0) FailOgr("the field " + columns[i].name + " is missing");
        }

        // One transaction: a commit per feature is many times slower, worse on a real disk.
        if (ds->StartTransaction() != OGRERR_NONE) FailOgr("cannot start a transaction");
        OGRFeature feature(layer->GetLayerDefn());
        for (std::size_t r = 0; r < table_.Rows(); ++r) {
            feature.SetFID(OGRNullFID);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const std::optional<double>& v = columns[i].values[r];
                if (!v) {
                    feature.SetFieldNull(field[i]);
                } else if (columns[i].integer) {
                    feature.SetField(field[i], static_cast<int>(*v));
                } else {
                    feature.SetField(field[i], *v + 0.0);
                }
            }
            OGRPoint point(*x_->values[r], *y_->values[r]);
            feature.SetGeometry(&point);
            if (layer->CreateFeature(&feature) != OGRERR_NONE) {
                FailOgr("cannot write the station in row " + std::to_string(r + 1));
            }
        }
        if (ds->CommitTransaction() != OGRERR_NONE) FailOgr("cannot commit the stations");
        // Closing writes the spatial index; a failure there shows only as a message.
        ds.reset();
        if (!quiet_.Messages().empty()) FailOgr("cannot finish the file");
    }

    std::string path_;
    const StationTable& table_;
    QuietGdal quiet_;
    const TableColumn* x_ = nullptr;
    const TableColumn* y_ = nullptr;
    std::unique_ptr<OGRSpatialReference> srs_;
    fs::path tmp_;
};

}  // namespace

void StationTable::Add(TableColumn column) {
    if (!PlainName(column.name)) {
        throw std::invalid_argument("The column name \"" + column.name +
                                    "\" is not made of letters, digits and _ alone");
    }
    for (const TableColumn& c : columns_) {
        if (SameNameIgnoringCase(c.name, column.name)) {
            throw std::invalid_argument("The column name " + column.name + " is already taken");
        }
    }
    if (!columns_.empty() && column.values.size() != Rows()) {
        throw std::invalid_argument("The column " + column.name + " has " +
                                    std::to_string(column.values.size()) + " rows, the table " +
                                    std::to_string(Rows()));
    }
    columns_.push_back(std::move(column));
}

const TableColumn* StationTable::Find(std::string_view name) const {
    for (const TableColumn& c : columns_) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

StationTable StandardTable(const std::vector<TDanePunktu>& stations,
                           const std::vector<double>& corrections,
                           const std::vector<std::optional<double>>& dz,
                           const std::vector<int>& triangles, double density, double radius,
                           double flatRadius) {
    const std::size_t n = stations.size();
    if (corrections.size() != n || dz.size() != n || triangles.size() != n) {
        throw std::invalid_argument("The per-station lists differ in length: " + std::to_string(n) +
                                    " stations, " + std::to_string(corrections.size()) +
                                    " corrections, " + std::to_string(dz.size()) + " dz, " +
                                    std::to_string(triangles.size()) + " triangle counts");
    }
    const auto column = [n](const char* name, bool integer, auto value) {
        TableColumn c{name, integer, {}};
        c.values.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            c.values.push_back(value(i));
        return c;
    };
    const auto same = [](double v) { return [v](std::size_t) { return v; }; };
    StationTable t;
    t.Add(column("station", true, [&](std::size_t i) { return stations[i].nr; }));
    t.Add(column("x", false, [&](std::size_t i) { return stations[i].x; }));
    t.Add(column("y", false, [&](std::size_t i) { return stations[i].y; }));
    t.Add(column("z", false, [&](std::size_t i) { return stations[i].z; }));
    t.Add(column("st", false, [&](std::size_t i) { return stations[i].st; }));
    t.Add(column("correction_mgal", false, [&](std::size_t i) { return corrections[i]; }));
    t.Add(column("dz_m", false, [&](std::size_t i) { return dz[i]; }));
    t.Add(column("triangles", true, [&](std::size_t i) { return triangles[i]; }));
    t.Add(column("density_gcc", false, same(density)));
    t.Add(column("radius_m", false, same(radius)));
    t.Add(column("flat_radius_m", false, same(flatRadius)));
    return t;
}

void WriteCsv(const std::string& path, const StationTable& table) {
    Check(table);
    const auto& columns = table.Columns();
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += ',';
        text += columns[i].name;
    }
    text += "\r\n";

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) CsvFail("cannot create", path, errno);
    const auto flush = [&] {
        if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
            CsvFail("cannot write", path, errno);
        }
        text.clear();
    };
    for (std::size_t r = 0; r < table.Rows(); ++r) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += ',';
            if (columns[i].values[r]) AppendNumber(text, columns[i], *columns[i].values[r]);
        }
        text += "\r\n";
        if (text.size() > (1u << 16)) flush();
    }
    flush();
    if (std::fclose(f.release()) != 0) CsvFail("cannot close", path, errno);
}

void WriteGpkg(const std::string& path, const StationTable& table, const std::string& xColumn,
               const std::string& yColumn, const std::string& srsWkt, bool overwrite) {
    Check(table);
    GpkgWriter(path, table).Write(xColumn, yColumn, srsWkt, overwrite);
}

}  // namespace kestrum
