// The results map in a window of its own: the map redrawn at the window's size, and under
// the cursor a station's reading radius with its number and correction.
#pragma once

#include <optional>

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "map/CorrectionMap.h"

namespace kestrum {

class TWidokMapy : public QWidget {
    Q_OBJECT
  public:
    explicit TWidokMapy(QWidget* parent = nullptr);

    void Ustaw(TDaneMapy dane);
    const TMapaPoprawek* Mapa() const { return mapa_ ? &*mapa_ : nullptr; }
    // The map's layout at the widget's present size.
    TMapaPoprawek::TUklad Uklad() const;
    // The station under the cursor, -1 for none.
    int Wskazana() const { return wskazana_; }
    // The reading-radius circle around that station in widget pixels; empty for none.
    QRectF Okrag() const;
    // "Stacja 116: 0,308961 mGal", with what is special about it; empty for none.
    QString Opis(int stacja) const;

  signals:
    void WskazanaZmieniona(int stacja);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

  private:
    void Wskaz(int stacja);

    std::optional<TMapaPoprawek> mapa_;
    QImage obraz_;  // the map at the last painted size
    int wskazana_ = -1;
};

class TFormMapa : public QWidget {
    Q_OBJECT
  public:
    explicit TFormMapa(QWidget* parent = nullptr);

    TWidokMapy* Widok;
    QLabel* Pasek;  // what the cursor points at, or a hint

    void Pokaz(TDaneMapy dane);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void Opisz(int stacja);
};

}  // namespace kestrum
