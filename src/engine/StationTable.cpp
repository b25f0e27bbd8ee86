/*
 * Writes per-station rows to a CSV file or to a GeoPackage point layer behind the common
 * TableStream interface, and the two factory functions at the end pick the writer. Each writer
 * first checks the column names. With keep, it then continues an existing file whose header or
 * layer matches the columns; otherwise it creates the file afresh. Each row passes CheckRow before
 * any byte of it goes out. The CSV writer flushes every row and records where each row ends, so
 * that Truncate can cut the file back. The GeoPackage writer gathers rows into transactions and
 * drops rows by fid. Only Close reports failures; the destructors just release.
 */
#include "engine/StationTable.h"

#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "data/GdalBand.h"

namespace kestrum {

namespace {

namespace fs = std::filesystem;

// Case folding covers ASCII A to Z only, so "Fid" matches "fid", while any other byte must match
// exactly.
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
    // An empty name would leave an empty header field or SQL identifier, so it is refused.
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Everything the writers rely on in the names, checked before any file is touched.
void CheckColumns(const std::vector<ColumnSpec>& columns) {
    // Each name is compared only with the names before it. With the names a, b, A, the error comes
    // at the third and names it.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string& name = columns[i].name;
        if (!PlainName(name)) {
            throw std::invalid_argument("The column name \"" + name +
                                        "\" is not made of letters, digits and _ alone");
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (SameNameIgnoringCase(columns[j].name, name)) {
                throw std::invalid_argument("The column name " + name + " is already taken");
            }
        }
    }
}

// +0.0 turns a negative zero into zero: "-0" helps no reader.
void AppendNumber(std::string& out, const ColumnSpec& c, double v) {
    // 64 bytes hold any long long and the shortest form of any double.
    char buf[64];
    std::to_chars_result res;
    if (c.integer) {
        // CheckRow has already limited integer columns to whole 32-bit values, so this cast loses
        // nothing.
        res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    } else {
        // to_chars without a precision gives the shortest text that reads back to the same double.
        res = std::to_chars(buf, buf + sizeof buf, v + 0.0);
    }
    if (res.ec != std::errc()) throw std::runtime_error("cannot format " + c.name);
    out.append(buf, res.ptr);
}

// Callers pass the errno read right after the failing call, so the reason matches that call.
[[noreturn]] void CsvFail(const char* id, const std::string& path, int err) {
    throw PhraseError({Phrase(id, {path, std::strerror(err)})});
}

OGRFieldType FieldType(const ColumnSpec& c) {
    return c.text ? OFTString : c.integer ? OFTInteger : OFTReal;
}

void RegisterDrivers() {
    static std::once_flag once;
    // GDALAllRegister runs once per process, even when streams are opened from several threads.
    std::call_once(once, [] { GDALAllRegister(); });
}

// Removes a GeoPackage and what SQLite may have left beside it.
void RemoveWithSidecars(const fs::path& p) {
    // Errors are ignored because missing sidecars are the usual case; each suffix is appended to
    // the full path, as in out.gpkg-wal.
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::remove(fs::path(p.string() + suffix), ec);
    }
}

void CheckRow(const std::vector<ColumnSpec>& columns, const std::vector<std::optional<double>>& row,
              const std::vector<std::string>& texts) {
    // Fewer texts than text columns is allowed and leaves those cells empty; more texts is
    // refused.
    std::size_t textColumns = 0;
    for (const ColumnSpec& c : columns)
        textColumns += c.text ? 1 : 0;
    if (texts.size() > textColumns) {
        throw std::invalid_argument("A row of " + std::to_string(texts.size()) + " texts for " +
                                    std::to_string(textColumns) + " text columns");
    }
    if (row.size() != columns.size()) {
        throw std::invalid_argument("A row of " + std::to_string(row.size()) + " values for " +
                                    std::to_string(columns.size()) + " columns");
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!row[i]) continue;
        if (columns[i].text) {
            throw std::invalid_argument("A number in the text column " + columns[i].name);
        }
        const double v = *row[i];
        // For example, 2.5 in an integer column fails the trunc test, 3e9 is above the 32-bit
        // maximum, and NaN or infinity fails in any number column.
        if (!std::isfinite(v) ||
            (columns[i].integer &&
             (v != std::trunc(v) || v < std::numeric_limits<std::int32_t>::min() ||
              v > std::numeric_limits<std::int32_t>::max()))) {
            throw std::invalid_argument("The value of " + columns[i].name + " cannot be written");
        }
    }
}

// The names are written unquoted, which is why CheckColumns admits only letters, digits and _.
std::string HeaderLine(const std::vector<ColumnSpec>& columns) {
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) text += ',';
        text += columns[i].name;
    }
    return text + "\r\n";
}

// A text cell: quoted where a reader would split or trim it.
void AppendText(std::string& out, const std::string& text) {
    // Blanks at either end are quoted because readers may trim them. Inner quotes are doubled, so
    // a"b becomes "a""b".
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

class CsvStream : public TableStream {
  public:
    CsvStream(const std::string& path, const std::vector<ColumnSpec>& columns, bool keep)
        : path_(path), columns_(columns) {
        // The names are checked before any fopen, so bad names never touch the file.
        CheckColumns(columns);
        const std::string header = HeaderLine(columns);
        std::error_code ec;
        // With keep but no existing file, the code falls through to create a new one.
        if (keep && fs::exists(path, ec)) {
            std::string data;
            {
                std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                                   &std::fclose);
                if (!in) CsvFail(KESTRUM_TRID("io-csv-open"), path, errno);
                char buf[1 << 16];
                std::size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0)
                    data.append(buf, n);
            }
            // A file shorter than the header also fails here, since the shorter substring compares
            // unequal.
            if (data.compare(0, header.size(), header) != 0) {
                throw PhraseError({Phrase(KESTRUM_TRID("io-csv-other-columns"), {path})});
            }
            // Complete rows only: a row cut short by a stop is dropped.
            std::size_t end = header.size();
            // Each CR LF after the header ends one complete row, and end lands just past the last
            // of them. With the header "a,b\r\n" and the data "a,b\r\n1,2\r\n3,", rows_ is 1 and
            // end is 10, so Resize(10) drops "3,".
            for (std::size_t at = header.size(); (at = data.find("\r\n", at)) != std::string::npos;
                 at += 2) {
                ++rows_;
                end = at + 2;
            }
            ends_.reserve(rows_);
            std::size_t start = header.size();
            // A second pass records each row's end offset, so that Truncate can cut at a row
            // boundary.
            for (std::size_t k = 0; k < rows_; ++k) {
                start = data.find("\r\n", start) + 2;
                ends_.push_back(start);
            }
            headerBytes_ = header.size();
            // "r+b" keeps the content. Resize then cuts off any partial row and seeks to the end,
            // so new rows follow the kept ones.
            f_ = std::fopen(path.c_str(), "r+b");
            if (f_ == nullptr) CsvFail(KESTRUM_TRID("io-csv-open"), path, errno);
            Resize(end);
            return;
        }
        // "wb" empties an existing file, so without keep the old rows are gone.
        f_ = std::fopen(path.c_str(), "wb");
        if (f_ == nullptr) CsvFail(KESTRUM_TRID("io-csv-create"), path, errno);
        headerBytes_ = header.size();
        Put(header);
    }
    ~CsvStream() override {
        if (f_ != nullptr) std::fclose(f_);
    }
    std::size_t Rows() const override { return rows_; }
    // Truncate(0) cuts back to the header; otherwise the file is cut just past row rows. With
    // ends_ {10, 15}, Truncate(1) cuts to byte 10. A count not below Rows() changes nothing.
    void Truncate(std::size_t rows) override {
        if (rows >= rows_) return;
        Resize(rows == 0 ? headerBytes_ : ends_[rows - 1]);
        rows_ = rows;
        ends_.resize(rows);
    }
    using TableStream::Append;
    void Append(const std::vector<std::optional<double>>& row,
                const std::vector<std::string>& texts) override {
        CheckRow(columns_, row, texts);
        std::string text;
        std::size_t t = 0;
        // t counts the text columns even past the end of texts, so missing texts leave empty
        // fields. An empty number leaves nothing between the commas.
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += ',';
            if (columns_[i].text) {
                if (t < texts.size()) AppendText(text, texts[t]);
                ++t;
            } else if (row[i]) {
                AppendNumber(text, columns_[i], *row[i]);
            }
        }
        text += "\r\n";
        Put(text);
        ++rows_;
        // Each row's end is the previous row's end (or the header's size for the first row) plus
        // this line's length.
        ends_.push_back(ends_.empty() ? headerBytes_ + text.size() : ends_.back() + text.size());
    }
    void Close() override {
        if (f_ == nullptr) return;
        // f_ is cleared before fclose, so after a failed close the destructor does not close the
        // file again.
        std::FILE* f = f_;
        f_ = nullptr;
        if (std::fclose(f) != 0) CsvFail(KESTRUM_TRID("io-csv-close"), path_, errno);
    }

  private:
    void Put(const std::string& text) {
        // Flushing after every write hands each row to the system before Append returns, so a
        // stopped run keeps it.
        if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fflush(f_) != 0) {
            CsvFail(KESTRUM_TRID("io-csv-write"), path_, errno);
        }
    }
    void Resize(std::size_t bytes) {
        // Buffered bytes are flushed first so they cannot land past the new end later. The seek to
        // the new end makes the next write append there.
        if (std::fflush(f_) != 0 || ::ftruncate(::fileno(f_), static_cast<off_t>(bytes)) != 0 ||
            std::fseek(f_, 0, SEEK_END) != 0) {
            CsvFail(KESTRUM_TRID("io-csv-cut"), path_, errno);
        }
    }

    std::string path_;
    std::vector<ColumnSpec> columns_;
    std::FILE* f_ = nullptr;
    std::size_t rows_ = 0;
    std::size_t headerBytes_ = 0;
    std::vector<std::size_t> ends_;  // the byte after each row
};

// The time a GeoPackage records as its last change. With SOURCE_DATE_EPOCH set (whole
// seconds since 1970, the convention of reproducible builds) it is that time, so that two
// runs of the same inputs write the same bytes; empty otherwise: the clock's.
std::string ReproducibleDate() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    // An unset or empty variable means the clock's time is used.
    if (epoch == nullptr || *epoch == '\0') return {};
    long long seconds = 0;
    const char* end = epoch + std::strlen(epoch);
    const auto [at, ec] = std::from_chars(epoch, end, seconds);
    std::tm utc{};
    const std::time_t t = static_cast<std::time_t>(seconds);
    // This rejects trailing characters (as in "12ab"), negative values, times gmtime_r cannot
    // convert, and years with more than four digits.
    if (ec != std::errc() || at != end || seconds < 0 || ::gmtime_r(&t, &utc) == nullptr ||
        utc.tm_year + 1900 > 9999) {
        throw std::runtime_error("SOURCE_DATE_EPOCH is not a number of seconds since 1970: " +
                                 std::string(epoch));
    }
    // The format gives 24 characters, so 32 bytes hold it with its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
    return text;
}

// GDAL takes the time it writes from OGR_CURRENT_DATE; set for this thread while the
// GeoPackage is written, unless the user set it already.
class DateForGdal {
  public:
    explicit DateForGdal(const std::string& date) {
        // A value already visible through CPLGetConfigOption, set by the user, is left alone, and
        // set_ stays false.
        if (date.empty() || CPLGetConfigOption(kKey, nullptr) != nullptr) return;
        CPLSetThreadLocalConfigOption(kKey, date.c_str());
        set_ = true;
    }
    ~DateForGdal() {
        // Only a value this object set is cleared, so the user's setting survives.
        if (set_) CPLSetThreadLocalConfigOption(kKey, nullptr);
    }
    DateForGdal(const DateForGdal&) = delete;
    DateForGdal& operator=(const DateForGdal&) = delete;

  private:
    static constexpr const char* kKey = "OGR_CURRENT_DATE";
    bool set_ = false;
};

class GpkgStream : public TableStream {
  public:
    GpkgStream(const std::string& path, const std::vector<ColumnSpec>& columns, std::size_t x,
               std::size_t y, const std::string& srsWkt, bool keep)
        : path_(path), columns_(columns), x_(x), y_(y), date_(ReproducibleDate()) {
        // The guard comes first so that everything GDAL writes during construction carries the
        // reproducible time. It is cleared when the constructor ends.
        const DateForGdal date(date_);
        RegisterDrivers();
        CheckColumns(columns);
        for (const ColumnSpec& c : columns) {
            if (SameNameIgnoringCase(c.name, "fid") || SameNameIgnoringCase(c.name, "geom")) {
                throw std::invalid_argument("The column name " + c.name +
                                            " is taken by the GeoPackage's own columns");
            }
        }
        // The message gives a 1-based column number: x = 5 with five columns reports column 6.
        if (x >= columns.size() || y >= columns.size()) {
            throw std::invalid_argument("The table has no column " +
                                        std::to_string(std::max(x, y) + 1) +
                                        " for the points' coordinates");
        }
        std::error_code ec;
        if (fs::is_directory(path, ec)) Fail(Phrase(KESTRUM_TRID("gpkg-is-directory")));
        if (keep && fs::exists(path, ec)) {
            ds_.reset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE));
            if (!ds_) FailOgr(Phrase(KESTRUM_TRID("gpkg-open")));
            layer_ = ds_->GetLayerByName(kGpkgLayer);
            if (layer_ == nullptr) Fail(Phrase(KESTRUM_TRID("gpkg-no-layer"), {kGpkgLayer}));
            OGRFeatureDefn* defn = layer_->GetLayerDefn();
            // The fields must match the columns in order, by exact name and by type; any
            // difference refuses the file.
            bool same = defn->GetFieldCount() == static_cast<int>(columns.size());
            for (std::size_t i = 0; same && i < columns.size(); ++i) {
                const OGRFieldDefn* f = defn->GetFieldDefn(static_cast<int>(i));
                same = columns[i].name == f->GetNameRef() && FieldType(columns[i]) == f->GetType();
            }
            if (!same) Fail(Phrase(KESTRUM_TRID("gpkg-other-columns")));
            // TRUE forces a real count of the kept rows.
            rows_ = static_cast<std::size_t>(layer_->GetFeatureCount(TRUE));
        } else {
            // GDAL 3.6 stores a layer without a system as "undefined geographic" (srs_id 0),
            // so readers would take metres for degrees; this name maps to srs_id -1 instead.
            const char* undefined = "LOCAL_CS[\"Undefined cartesian SRS\"]";
            OGRSpatialReference srs;
            if (srs.importFromWkt(srsWkt.empty() ? undefined : srsWkt.c_str()) != OGRERR_NONE) {
                FailOgr(Phrase(KESTRUM_TRID("gpkg-crs-wkt")));
            }
            // Coordinates go in as given, the x column first, whatever axis order the WKT
            // declares.
            srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            // The old file and its sidecars are removed, so a stale -wal file is not applied to
            // the new database.
            RemoveWithSidecars(fs::path(path));
            GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
            if (driver == nullptr) Fail(Phrase(KESTRUM_TRID("gpkg-no-driver")));
            ds_.reset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
            if (!ds_) FailOgr(Phrase(KESTRUM_TRID("gpkg-create")));
            layer_ = ds_->CreateLayer(kGpkgLayer, &srs, wkbPoint, nullptr);
            if (layer_ == nullptr) FailOgr(Phrase(KESTRUM_TRID("gpkg-layer")));
            for (const ColumnSpec& c : columns) {
                OGRFieldDefn defn(c.name.c_str(), FieldType(c));
                if (layer_->CreateField(&defn) != OGRERR_NONE) {
                    FailOgr(Phrase(KESTRUM_TRID("gpkg-field"), {c.name}));
                }
            }
            // The driver defers making the table to the first commit of rows; a run killed
            // before it would leave a file that cannot be resumed.
            if (layer_->SyncToDisk() != OGRERR_NONE) FailOgr(Phrase(KESTRUM_TRID("gpkg-layer")));
        }
    }
    ~GpkgStream() override {
        // Failures are swallowed here; callers who need them must call Close.
        try {
            Close();
        } catch (...) {
        }
    }
    std::size_t Rows() const override { return rows_; }
    void Truncate(std::size_t rows) override {
        if (rows >= rows_) return;
        const DateForGdal date(date_);
        // Pending rows are committed first, so the DELETE sees every row.
        Commit();
        // The rows were written in order with fids counting from 1.
        const std::string sql =
            "DELETE FROM \"" + std::string(kGpkgLayer) + "\" WHERE fid > " + std::to_string(rows);
        // The result of ExecuteSQL is not checked here. Success is judged by whether quiet_ has
        // gathered any message.
        ds_->ExecuteSQL(sql.c_str(), nullptr, nullptr);
        if (!quiet_.Messages().empty())
            FailOgr(Phrase(KESTRUM_TRID("gpkg-drop-rows"), {std::to_string(rows)}));
        rows_ = rows;
    }
    using TableStream::Append;
    void Append(const std::vector<std::optional<double>>& row,
                const std::vector<std::string>& texts) override {
        CheckRow(columns_, row, texts);
        // Coordinates are checked before a transaction starts, so a refused row leaves nothing
        // pending.
        if (!row[x_] || !row[y_]) throw std::invalid_argument("A station without coordinates");
        // A transaction opens at the first row after a commit, and since_ marks its start for the
        // one-second rule.
        if (!inTransaction_) {
            if (ds_->StartTransaction() != OGRERR_NONE)
                FailOgr(Phrase(KESTRUM_TRID("gpkg-transaction")));
            inTransaction_ = true;
            since_ = std::chrono::steady_clock::now();
        }
        OGRFeature feature(layer_->GetLayerDefn());
        // Row k gets fid k, which Truncate's DELETE by fid relies on.
        feature.SetFID(static_cast<GIntBig>(rows_ + 1));
        std::size_t t = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (columns_[i].text) {
                if (t < texts.size()) {
                    feature.SetField(static_cast<int>(i), texts[t].c_str());
                } else {
                    feature.SetFieldNull(static_cast<int>(i));
                }
                ++t;
            } else if (!row[i]) {
                feature.SetFieldNull(static_cast<int>(i));
            } else if (columns_[i].integer) {
                // The cast is exact because CheckRow limited integer values to the 32-bit range.
                feature.SetField(static_cast<int>(i), static_cast<int>(*row[i]));
            } else {
                feature.SetField(static_cast<int>(i), *row[i] + 0.0);
            }
        }
        OGRPoint point(*row[x_], *row[y_]);
        feature.SetGeometry(&point);
        if (layer_->CreateFeature(&feature) != OGRERR_NONE) {
            FailOgr(Phrase(KESTRUM_TRID("gpkg-row"), {std::to_string(rows_ + 1)}));
        }
        ++rows_;
        // Each commit leaves its mark in the file's bytes: a reproducible file commits by the
        // count of rows, not by the clock.
        if (date_.empty() ? std::chrono::steady_clock::now() - since_ > std::chrono::seconds(1)
                          : rows_ % kRowsACommit == 0) {
            const DateForGdal date(date_);
            Commit();
        }
    }
    void Close() override {
        // A second Close returns at once, because ds_ is already reset.
        if (!ds_) return;
        const DateForGdal date(date_);
        Commit();
        // Resetting ds_ closes the dataset, so messages raised while finishing the file are caught
        // by the check below.
        ds_.reset();
        if (!quiet_.Messages().empty()) FailOgr(Phrase(KESTRUM_TRID("gpkg-finish")));
    }

  private:
    void Commit() {
        if (!inTransaction_) return;
        // The flag is cleared before committing, so a failed commit is not tried again by Close or
        // the destructor.
        inTransaction_ = false;
        if (ds_->CommitTransaction() != OGRERR_NONE) FailOgr(Phrase(KESTRUM_TRID("gpkg-commit")));
    }
    [[noreturn]] void Fail(Phrase why, std::string library = {}) const {
        // The error holds the path, then the failed step, then the library's text when there is
        // any.
        Detail d{Phrase(KESTRUM_TRID("gpkg-failed"), {path_}), std::move(why)};
        if (!library.empty()) d.push_back(Phrase::Verbatim(": " + library));
        throw PhraseError(std::move(d));
    }
    [[noreturn]] void FailOgr(Phrase step) const { Fail(std::move(step), quiet_.Messages()); }

    static constexpr std::size_t kRowsACommit = 1000;

    std::string path_;
    std::vector<ColumnSpec> columns_;
    std::size_t x_, y_;
    std::string date_;  // the reproducible time of the file, or empty for the clock's
    QuietGdal quiet_;
    GDALDatasetUniquePtr ds_;
    OGRLayer* layer_ = nullptr;
    std::size_t rows_ = 0;
    bool inTransaction_ = false;
    std::chrono::steady_clock::time_point since_;
};

}  // namespace

std::unique_ptr<TableStream> OpenCsvStream(const std::string& path,
                                           const std::vector<ColumnSpec>& columns, bool keep) {
    // The writer is chosen by the caller picking this function or OpenGpkgStream.
    return std::make_unique<CsvStream>(path, columns, keep);
}

std::unique_ptr<TableStream> OpenGpkgStream(const std::string& path,
                                            const std::vector<ColumnSpec>& columns, std::size_t x,
                                            std::size_t y, const std::string& srsWkt, bool keep) {
    return std::make_unique<GpkgStream>(path, columns, x, y, srsWkt, keep);
}

}  // namespace kestrum
