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

class TObliczenia;

// What the map shows; a copy, so that the map outlives the run's lists.
struct TDaneMapy {
    std::vector<TTripleDouble> teren;
    std::vector<Tmatrix3int> trojkaty;  // 0-based corners in teren
    std::vector<TDanePunktu> stacje;
    std::vector<double> poprawki;  // mGal, one per station from the first; may be shorter
    // Per station from the first, may be shorter: no triangle lay within the reading
    // radius, so its correction is 0 only because nothing was summed.
    std::vector<bool> bezTrojkatow;
    double promien = 0;  // reading radius, m
    QString nazwa;       // shown in the subtitle (e.g. the station file's name)
};

// The lists of the last run. A triangle with a corner outside the terrain list is left out,
// and so is a station index outside the station list.
TDaneMapy DaneMapy(const TObliczenia& run, const QString& nazwa = QString());

class TMapaPoprawek {
  public:
    explicit TMapaPoprawek(TDaneMapy dane);

    const TDaneMapy& Dane() const { return dane_; }

    // Where things go on a picture of a given size.
    struct TUklad {
        QRectF ramka;           // frame of the map
        QRectF pasek;           // colour bar (empty without corrections)
        double skala = 1;       // pixels per metre
        double sx = 0, sy = 0;  // world point drawn at the frame's centre
        double kropka = 4;      // station dot radius, px
        double czcionka = 12;   // base text height, px
        QSizeF obraz;           // the picture
        QPointF tytul;          // top left of the title
        // The legend's blocks flow down beside the frame, in columns as high as
        // `legendaMiejsce`, or across under it, in rows as wide; `legenda` is what they take.
        QRectF legenda;
        bool legendaPod = false;
        double legendaMiejsce = 0;
        QPointF Piksel(double x, double y) const;
        QPointF Swiat(QPointF piksel) const;  // x, y in metres
    };
    TUklad Uklad(QSizeF rozmiar) const;

    // The stations whose corrections lie beyond Tukey's far fences (3 x IQR past the
    // quartiles): they are drawn in the end colour of the scale with a ring.
    bool Odstajaca(int stacja) const;
    bool MaPoprawke(int stacja) const;
    int LiczbaOdstajacych() const;
    // Stations without a triangle within the reading radius: drawn as a crossed square,
    // neither outliers nor counted in the colour scale.
    bool BezTrojkatow(int stacja) const;
    int LiczbaBezTrojkatow() const;

    // Colour scale: the range of the corrections that are not outliers. Sequential when
    // all corrections have one sign, else diverging with white at zero.
    double SkalaDol() const { return dol_; }
    double SkalaGora() const { return gora_; }
    bool Dwustronna() const { return dwustronna_; }
    QColor KolorPoprawki(double v) const;  // clipped to the scale
    // Height tint of the terrain (no hillshade), clipped to the terrain's heights.
    QColor KolorWysokosci(double z) const;
    double WysokoscMin() const { return zmin_; }
    double WysokoscMax() const { return zmax_; }
    double Warstwice() const { return warstwice_; }  // contour interval, m; 0 for none

    static QColor Tlo();      // paper around the map
    static QColor TloMapy();  // inside the frame where there is no terrain
    static QColor KolorPierscienia();

    void Rysuj(QPainter& p, QSizeF rozmiar) const;
    QImage Obraz(QSize rozmiar) const;

    // A text of the figure and the box it covers, px.
    struct TNapis {
        QString tekst;
        QRectF prostokat;
    };
    // The title's and the legend's texts as they are drawn at that layout.
    std::vector<TNapis> Napisy(const TUklad& u) const;

    // A station's number on the map, clear of every other number. An outlier whose number
    // has no room beside its ring gets it further out, joined to the ring by a line
    // (`odnosnik` runs from the ring to the number's box).
    struct TEtykieta {
        int stacja = -1;
        QRectF prostokat;  // with the text's halo
        QString tekst;
        bool odstajaca = false;
        QLineF odnosnik;  // null when the number sits beside the dot
    };
    std::vector<TEtykieta> Etykiety(const TUklad& u) const;

    // Nearest station whose dot (grown by `zapas` pixels) holds the pixel; -1 for none.
    int StacjaPod(const TUklad& uklad, QPointF piksel, double zapas = 3) const;

    // Round tick values inside [od, doo], about `ile` of them, steps 1, 2 or 5 x 10^k.
    static std::vector<double> Podzialka(double od, double doo, int ile);
    // Decimals that show every tick of that step.
    static int Miejsca(double krok);

  private:
    struct TBlok;  // a piece of the legend: its texts, its drawing and its size
    struct TTytul;

    TTytul Tytul(double czcionka, double szerokosc) const;
    std::vector<TBlok> Bloki(double czcionka, bool poziomo, double dlugoscPaska, double skala,
                             double kropka) const;
    // Placed where the layout puts them, px; `dlugoscPaska` is the colour bar's length.
    std::vector<TBlok> Legenda(const TUklad& u, double dlugoscPaska) const;
    // Flows the blocks down in columns (or across in rows) no longer than `miejsce`; a block
    // longer than that on its own is left out. Returns the size they take.
    static QSizeF Rozmiesc(std::vector<TBlok>& bloki, bool poziomo, double miejsce,
                           double czcionka);

    void RysujTeren(QPainter& p, const TUklad& u) const;
    void RysujStacje(QPainter& p, const TUklad& u) const;
    void RysujWspolrzedne(QPainter& p, const TUklad& u) const;

    TDaneMapy dane_;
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
