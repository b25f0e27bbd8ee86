// The map of a run's corrections: the terrain shaded by height with contours, the stations
// as dots coloured by their correction, a colour bar, a scale bar and a title. Drawn with
// QPainter only (no widgets), so the batch command can write it without a display.
#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "data/Typy.h"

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
    double radius = 0;  // reading radius, m
    QString name;       // shown in the subtitle (e.g. the station file's name)
};

// The lists of the last run. A triangle with a corner outside the terrain list is left out,
// and so is a station index outside the station list.
MapData MapDataOf(const Engine& run, const QString& nazwa = QString());

class CorrectionMap {
  public:
    explicit CorrectionMap(MapData dane);

    const MapData& Data() const { return dane_; }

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
        QPointF World(QPointF piksel) const;  // x, y in metres
    };
    Layout LayoutAt(QSizeF rozmiar) const;

    // The stations whose corrections lie beyond Tukey's far fences (3 x IQR past the
    // quartiles): they are drawn in the end colour of the scale with a ring.
    bool IsOutlier(int stacja) const;
    bool HasCorrection(int stacja) const;
    int OutlierCount() const;
    // Stations without a triangle within the reading radius: drawn as a crossed square,
    // neither outliers nor counted in the colour scale.
    bool WithoutTriangles(int stacja) const;
    int WithoutTrianglesCount() const;

    // Colour scale: the range of the corrections that are not outliers. Sequential when
    // all corrections have one sign, else diverging with white at zero.
    double ScaleLow() const { return dol_; }
    double ScaleHigh() const { return gora_; }
    bool Diverging() const { return dwustronna_; }
    QColor CorrectionColour(double v) const;  // clipped to the scale
    // Height tint of the terrain (no hillshade), clipped to the terrain's heights.
    QColor HeightColour(double z) const;
    double HeightMin() const { return zmin_; }
    double HeightMax() const { return zmax_; }
    double ContourInterval() const { return warstwice_; }  // contour interval, m; 0 for none

    static QColor Paper();          // paper around the map
    static QColor MapBackground();  // inside the frame where there is no terrain
    static QColor RingColour();

    void Rysuj(QPainter& p, QSizeF rozmiar) const;
    QImage Image(QSize rozmiar) const;

    // A text of the figure and the box it covers, px.
    struct Text {
        QString text;
        QRectF box;
    };
    // The title's and the legend's texts as they are drawn at that layout.
    std::vector<Text> Texts(const Layout& u) const;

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
    std::vector<Label> Labels(const Layout& u) const;

    // Nearest station whose dot (grown by `zapas` pixels) holds the pixel; -1 for none.
    int StationAt(const Layout& uklad, QPointF piksel, double zapas = 3) const;

    // Round tick values inside [od, doo], about `ile` of them, steps 1, 2 or 5 x 10^k.
    static std::vector<double> Ticks(double od, double doo, int ile);
    // Decimals that show every tick of that step.
    static int Decimals(double krok);

  private:
    struct TBlok;  // a piece of the legend: its texts, its drawing and its size
    struct TTytul;

    TTytul Tytul(double czcionka, double szerokosc) const;
    std::vector<TBlok> Bloki(double czcionka, bool poziomo, double dlugoscPaska, double skala,
                             double kropka) const;
    // Placed where the layout puts them, px; `dlugoscPaska` is the colour bar's length.
    std::vector<TBlok> Legenda(const Layout& u, double dlugoscPaska) const;
    // Flows the blocks down in columns (or across in rows) no longer than `miejsce`; a block
    // longer than that on its own is left out. Returns the size they take.
    static QSizeF Rozmiesc(std::vector<TBlok>& bloki, bool poziomo, double miejsce,
                           double czcionka);

    void RysujTeren(QPainter& p, const Layout& u) const;
    void RysujStacje(QPainter& p, const Layout& u) const;
    void RysujWspolrzedne(QPainter& p, const Layout& u) const;

    MapData dane_;
    std::vector<bool> odstajace_;
    std::vector<bool> bezTrojkatow_;  // as long as the station list
    double dol_ = 0, gora_ = 1;
    bool dwustronna_ = false;
    double minPoprawka_ = 0, maxPoprawka_ = 0;  // over every finite correction summed
    double zmin_ = 0, zmax_ = 0;
    double warstwice_ = 0;
    double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
};

}  // namespace kestrum
