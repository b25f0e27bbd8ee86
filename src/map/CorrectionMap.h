// The map of a run's corrections: the terrain shaded by height with contours, the stations
// as dots coloured by their correction, a colour bar, a scale bar and a title. Drawn with
// QPainter only (no widgets), so the batch command can write it without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "data/Typy.h"
#include "map/MapStatistics.h"

class QPainter;

namespace kestrum {

class Engine;

// What the map shows; a copy, so that the map outlives the run's lists.
struct MapData {
    std::vector<TTripleDouble> terrain;
    std::vector<Tmatrix3int> triangles;  // 0-based corners in terrain
    std::vector<TDanePunktu> stations;
    std::vector<double> corrections;  // mGal, one per station from the first; may be shorter
    // Per station from the first, may be shorter: no triangle lay within the reading
    // radius, so its correction is 0 only because nothing was summed.
    std::vector<bool> withoutTriangles;
    // Per station from the first, may be shorter: its ground height less the terrain's
    // height at its x, y, m; none where there is no terrain.
    std::vector<std::optional<double>> heightDifferences;
    double heightTolerance = 1.0;  // m
    // Per station from the first, may be shorter: its height differs from the terrain's by
    // more than the tolerance. Its correction is real; the mark only warns.
    std::vector<bool> offTerrainHeight;
    // Per station from the first, may be shorter: the terrain's triangles cover less than
    // 99 % of its reading disc, so its correction misses part of the terrain.
    std::vector<bool> partlyOnTerrain;
    double radius = 0;  // reading radius, m
    QString name;       // shown in the subtitle (e.g. the station file's name)
    // Per station, may be empty: its name as the files write it; else its number.
    std::vector<std::string> names;
    // Per station from the first, may be shorter: the complete Bouguer anomaly, mGal (NaN
    // where no gravity was observed); empty when the run did not compute it.
    std::vector<double> anomalies;
    // The colours show the anomalies instead of the corrections (when there are any).
    bool showAnomaly = false;
};

// The lists of the last run. A triangle with a corner outside the terrain list is left out,
// and so is a station index outside the station list.
MapData MapDataOf(const Engine& run, const QString& name = QString());

class CorrectionMap {
  public:
    explicit CorrectionMap(MapData data);

    const MapData& Data() const { return data_; }
    // What the colours show: the corrections, or the anomalies where the map shows them.
    bool ShowsAnomaly() const { return data_.showAnomaly && !data_.anomalies.empty(); }
    const std::vector<double>& Values() const {
        return ShowsAnomaly() ? data_.anomalies : data_.corrections;
    }
    // A station's label: its name, else its number.
    QString StationName(int station) const;

    // Where things go on a picture of a given size.
    struct Layout {
        QRectF frame;            // frame of the map
        QRectF colourBar;        // colour bar (empty without corrections)
        double scale = 1;        // pixels per metre
        double sx = 0, sy = 0;   // world point drawn at the frame's centre
        double dotRadius = 4;    // station dot radius, px
        double textHeight = 12;  // base text height, px
        QSizeF picture;          // the picture
        QPointF titleAt;         // top left of the title
        // The legend's blocks flow down beside the frame, in columns as high as
        // `legendRoom`, or across under it, in rows as wide; `legend` is what they take.
        QRectF legend;
        bool legendBelow = false;
        double legendRoom = 0;
        QPointF Pixel(double x, double y) const;
        QPointF World(QPointF pixel) const;  // x, y in metres
    };
    Layout LayoutAt(QSizeF size) const;

    // The stations whose corrections lie beyond Tukey's far fences (3 x IQR past the
    // quartiles): they are drawn in the end colour of the scale with a ring.
    bool IsOutlier(int station) const;
    bool HasCorrection(int station) const;
    int OutlierCount() const;
    // Stations without a triangle within the reading radius: drawn as a crossed square,
    // neither outliers nor counted in the colour scale.
    bool WithoutTriangles(int station) const;
    int WithoutTrianglesCount() const;
    // Stations whose height differs from the terrain's by more than the tolerance: a small
    // triangle beside their symbol, pointing up when the station lies above the terrain,
    // down when below. They keep their colour and count in the scale.
    bool OffTerrainHeight(int station) const;
    int OffTerrainHeightCount() const;
    std::optional<double> HeightDifference(int station) const;  // m
    // Stations whose reading disc the terrain covers only in part: a dashed ring close
    // around their dot. Not on stations without triangles, whose square says more.
    bool PartlyOnTerrain(int station) const;
    int PartlyOnTerrainCount() const;
    // Where that triangle goes, px: its centre beside the station's symbol, and the radius
    // of the circle through its corners.
    QPointF HeightMarkCentre(const Layout& layout, int station) const;
    static double HeightMarkRadius(const Layout& layout);

    // Colour scale: the range of the corrections that are not outliers. Sequential when
    // all corrections have one sign, else diverging with white at zero.
    double ScaleLow() const { return scale_.low; }
    double ScaleHigh() const { return scale_.high; }
    bool Diverging() const { return scale_.diverging; }
    QColor CorrectionColour(double v) const;  // clipped to the scale
    // Height tint of the terrain (no hillshade), clipped to the terrain's heights.
    QColor HeightColour(double z) const;
    double HeightMin() const { return zmin_; }
    double HeightMax() const { return zmax_; }
    double ContourInterval() const { return contourInterval_; }  // contour interval, m; 0 for none

    static QColor Paper();          // paper around the map
    static QColor MapBackground();  // inside the frame where there is no terrain
    static QColor RingColour();
    static QColor HeightMarkColour();
    static QColor PartlyOnTerrainColour();

    void Draw(QPainter& p, QSizeF size) const;
    QImage Image(QSize size) const;

    // A text of the figure and the box it covers, px.
    struct Text {
        QString text;
        QRectF box;
    };
    // The title's and the legend's texts as they are drawn at that layout.
    std::vector<Text> Texts(const Layout& layout) const;

    // A station's number on the map, clear of every other number. An outlier whose number
    // has no room beside its ring gets it further out, joined to the ring by a line
    // (`leader` runs from the ring to the number's box).
    struct Label {
        int station = -1;
        QRectF box;  // with the text's halo
        QString text;
        bool outlier = false;
        QLineF leader;  // null when the number sits beside the dot
    };
    std::vector<Label> Labels(const Layout& layout) const;

    // Nearest station whose dot (grown by `slack` pixels) holds the pixel; -1 for none.
    int StationAt(const Layout& layout, QPointF pixel, double slack = 3) const;

    // Round tick values inside [from, to], about `count` of them, steps 1, 2 or 5 x 10^k.
    static std::vector<double> Ticks(double from, double to, int count);
    // Decimals that show every tick of that step.
    static int Decimals(double step);

  private:
    struct LegendBlock;  // a piece of the legend: its texts, its drawing and its size
    struct TitleBlock;

    TitleBlock Title(double f, double width) const;
    std::vector<LegendBlock> LegendBlocks(double f, bool horizontal, double barLength, double scale,
                                          double dotRadius) const;
    // Placed where the layout puts them, px; `barLength` is the colour bar's length.
    std::vector<LegendBlock> Legend(const Layout& layout, double barLength) const;
    // Flows the blocks down in columns (or across in rows) no longer than `room`; a block
    // longer than that on its own is left out. Returns the size they take.
    static QSizeF Flow(std::vector<LegendBlock>& blocks, bool horizontal, double room, double f);

    void DrawTerrain(QPainter& p, const Layout& layout) const;
    void DrawStations(QPainter& p, const Layout& layout) const;
    // How far the station's symbol reaches from its centre at that dot radius, px.
    double SymbolReach(int station, double dotRadius) const;
    void DrawCoordinates(QPainter& p, const Layout& layout) const;

    MapData data_;
    CorrectionScale scale_;               // its outliers as many as the stations
    std::vector<bool> withoutTriangles_;  // as long as the station list
    std::vector<bool> offTerrainHeight_;  // as long as the station list
    std::vector<bool> partlyOnTerrain_;   // as long as the station list
    double zmin_ = 0, zmax_ = 0;
    double contourInterval_ = 0;
    double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
};

}  // namespace kestrum
