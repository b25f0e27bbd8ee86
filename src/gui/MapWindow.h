// The results map in a window of its own: the map redrawn at the window's size, and under
// the cursor a station's reading radius with its number and correction.
#pragma once

#include <optional>

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "map/CorrectionMap.h"

namespace kestrum {

class MapView : public QWidget {
    Q_OBJECT
  public:
    explicit MapView(QWidget* parent = nullptr);

    void SetData(MapData data);
    const CorrectionMap* Map() const { return map_ ? &*map_ : nullptr; }
    // The map's layout at the widget's present size.
    CorrectionMap::Layout LayoutNow() const;
    // The station under the cursor, -1 for none.
    int Pointed() const { return pointed_; }
    // The reading-radius circle around that station in widget pixels; empty for none.
    QRectF Circle() const;
    // "Stacja 116: 0,308961 mGal", with what is special about it; empty for none.
    QString Description(int station) const;

  signals:
    void PointedChanged(int station);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

  private:
    void Point(int station);

    std::optional<CorrectionMap> map_;
    QImage image_;  // the map at the last painted size
    int pointed_ = -1;
};

class MapWindow : public QWidget {
    Q_OBJECT
  public:
    explicit MapWindow(QWidget* parent = nullptr);

    MapView* View;
    QLabel* StatusLine;  // what the cursor points at, or a hint

    void Display(MapData data);
    // Colours the stations by their complete Bouguer anomaly instead of the correction
    // (where the run computed it); the context menu's switch.
    void ShowAnomaly(bool on);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    void Describe(int station);
};

}  // namespace kestrum
