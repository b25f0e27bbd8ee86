/*
 * Shows a correction map whose stations light up under the mouse. MapView keeps the map built from
 * the last MapData, a picture of it cached at the widget's device-pixel size, and the index of the
 * pointed station (-1 for none). The mouse handlers set that index, which repaints the overlay and
 * emits PointedChanged. MapWindow fills its status line from that signal, and rebuilds the view's
 * data when its context menu switches the anomaly view.
 */
#include "gui/MapWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "words/Words.h"

namespace kestrum {

namespace {

QString Hint() {
    return Word("gui-map-hint");
}

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WidokMapy"));
    setMouseTracking(true);
    // Qt does not clear the background first, so paintEvent must cover every pixel: with the paper
    // fill when there is no map, with the cached picture otherwise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

// Dropping the cached picture makes the next paint draw the new map. The pointed station is
// cleared because its index belongs to the old data, which also puts the status line back to the
// hint.
void MapView::SetData(MapData data) {
    map_.emplace(std::move(data));
    image_ = QImage();
    Point(-1);
    update();
}

CorrectionMap::Layout MapView::LayoutNow() const {
    return map_ ? map_->LayoutAt(QSizeF(size())) : CorrectionMap::Layout{};
}

// Example: a radius of 2000 at a layout scale of 0.05 pixels per unit gives r = 100, a 200-pixel
// square centred on the station's pixel. The result is empty without a map, with nothing pointed,
// or when r is zero, negative, NaN or infinite.
QRectF MapView::Circle() const {
    if (!map_ || pointed_ < 0) return {};
    const CorrectionMap::Layout layout = LayoutNow();
    const TDanePunktu& s = map_->Data().stations[static_cast<std::size_t>(pointed_)];
    const double r = map_->Data().radius * layout.scale;
    if (!(r > 0) || !std::isfinite(r)) return {};
    const QPointF c = layout.Pixel(s.x, s.y);
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

// Out-of-range indices give an empty text; numbers are written in the Polish locale, so with a
// decimal comma.
QString MapView::Description(int station) const {
    if (!map_ || station < 0 || static_cast<std::size_t>(station) >= map_->Data().stations.size()) {
        return {};
    }
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const auto i = static_cast<std::size_t>(station);
    QString t = Word("gui-map-station").arg(map_->StationName(station));
    if (!map_->HasCorrection(station)) {
        t += map_->ShowsAnomaly() ? Word("gui-map-no-anomaly") : Word("gui-map-no-correction");
    } else {
        if (map_->ShowsAnomaly()) t += Word("gui-map-anomaly-value");
        t += polish.toString(map_->Values()[i], 'f', 6) + QStringLiteral(" mGal");
        if (map_->IsOutlier(station)) t += Word("gui-map-outlier");
        if (map_->WithoutTriangles(station)) {
            t +=
                Word("gui-map-without-triangles").arg(polish.toString(map_->Data().radius, 'g', 6));
        }
    }
    // Heights are checked before the corrections: a run stopped early has them too.
    if (map_->OffTerrainHeight(station)) {
        if (const std::optional<double> dz = map_->HeightDifference(station)) {
            const QString sign = *dz > 0 ? QStringLiteral("+") : QString();
            t += Word("gui-map-height-off").arg(sign, polish.toString(*dz, 'f', 2));
        } else {
            t += Word("gui-map-height-beyond")
                     .arg(polish.toString(map_->Data().heightTolerance, 'g', 6));
        }
    }
    return t;
}

void MapView::Point(int station) {
    // Moving within one station returns here, so the view repaints and the signal fires only when
    // the pointed station changes.
    if (station == pointed_) return;
    pointed_ = station;
    update();
    emit PointedChanged(station);
}

void MapView::mouseMoveEvent(QMouseEvent* e) {
    Point(map_ ? map_->StationAt(LayoutNow(), e->position()) : -1);
    QWidget::mouseMoveEvent(e);
}

void MapView::leaveEvent(QEvent* e) {
    Point(-1);
    QWidget::leaveEvent(e);
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!map_) {
        p.fillRect(rect(), CorrectionMap::Paper());
        return;
    }
    // The map is drawn again only when the size has changed; hovering repaints the overlay.
    const qreal dpr = devicePixelRatioF();
    // Example: an 800×600 widget at a ratio of 1.5 needs a 1200×900 picture; setting the picture's
    // ratio makes drawImage cover the 800×600 logical area.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (image_.size() != pixels) {
        image_ = QImage(pixels, QImage::Format_RGB32);
        image_.setDevicePixelRatio(dpr);
        QPainter pm(&image_);
        map_->Draw(pm, QSizeF(size()));
    }
    p.drawImage(0, 0, image_);

    const QRectF circle = Circle();
    if (pointed_ < 0) return;
    const CorrectionMap::Layout layout = LayoutNow();
    const TDanePunktu& s = map_->Data().stations[static_cast<std::size_t>(pointed_)];
    const QPointF c = layout.Pixel(s.x, s.y);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!circle.isEmpty()) {
        // Clipped to the map's frame so a large circle does not spill over the rest of the widget.
        p.setClipRect(layout.frame);
        p.setBrush(QColor(0, 70, 200, 28));
        p.setPen(QPen(QColor(0, 70, 200), 2, Qt::DashLine));
        p.drawEllipse(circle);
        p.setClipping(false);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.drawEllipse(c, layout.dotRadius + 3, layout.dotRadius + 3);

    // The station's number and correction in a box beside it, kept inside the widget.
    const QString text = Description(pointed_);
    QFont f = font();
    // 80% of the layout's text height, never under 11 pixels.
    f.setPixelSize(std::max(11, static_cast<int>(std::lround(layout.textHeight * 0.8))));
    const QFontMetricsF fm(f);
    QRectF box(0, 0, fm.horizontalAdvance(text) + 12, fm.height() + 8);
    // Right of the circle (clear of the station's own number), else left of it.
    const double gap = std::max(circle.width() / 2, layout.dotRadius * 2) + 8;
    box.moveCenter(c + QPointF(gap + box.width() / 2, 0));
    // Past the right edge the box flips so that its right edge is the gap left of the station; the
    // steps after it keep the box 2 pixels inside the widget.
    if (box.right() > width() - 2) box.moveRight(c.x() - gap);
    if (box.left() < 2) box.moveLeft(2);
    if (box.top() < 2) box.moveTop(2);
    if (box.bottom() > height() - 2) box.moveBottom(height() - 2);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(box, 4, 4);
    p.setFont(f);
    p.setPen(QColor(20, 20, 20));
    p.drawText(box, Qt::AlignCenter, text);
}

// A top-level window even when it has a parent; the view takes all spare height above the status
// line.
MapWindow::MapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormMapa"));
    setWindowTitle(Word("gui-map-title"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    View = new MapView(this);
    layout->addWidget(View, 1);
    StatusLine = new QLabel(Hint(), this);
    StatusLine->setObjectName(QStringLiteral("Pasek"));
    StatusLine->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(StatusLine);
    connect(View, &MapView::PointedChanged, this, &MapWindow::Describe);
    resize(1100, 820);
}

void MapWindow::Display(MapData data) {
    View->SetData(std::move(data));
}

void MapWindow::ShowAnomaly(bool on) {
    const CorrectionMap* m = View->Map();
    if (m == nullptr) return;
    // The map's data is copied and rebuilt with the flag, which also clears the cached picture and
    // the pointed station.
    MapData data = m->Data();
    data.showAnomaly = on;
    View->SetData(std::move(data));
    setWindowTitle(View->Map()->ShowsAnomaly() ? Word("gui-map-window-anomaly")
                                               : Word("gui-map-title"));
}

void MapWindow::contextMenuEvent(QContextMenuEvent* e) {
    const CorrectionMap* m = View->Map();
    QMenu menu(this);
    QAction* anomaly = menu.addAction(Word("gui-map-show-anomaly"));
    anomaly->setObjectName(QStringLiteral("PokazAnomalie"));
    anomaly->setCheckable(true);
    anomaly->setChecked(m != nullptr && m->ShowsAnomaly());
    // Only a run on a table with observed gravity and a coordinate system has it.
    anomaly->setEnabled(m != nullptr && !m->Data().anomalies.empty());
    // exec returns the chosen action, and triggering a checkable action has already flipped it, so
    // isChecked gives the new state.
    if (menu.exec(e->globalPos()) == anomaly) ShowAnomaly(anomaly->isChecked());
}

void MapWindow::keyPressEvent(QKeyEvent* e) {
    // The map is only looked at: Escape puts it away, as it does a dialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MapWindow::Describe(int station) {
    if (station < 0) {
        StatusLine->setText(Hint());
        return;
    }
    const CorrectionMap* m = View->Map();
    // A station of 0 or more comes only from a view that holds a map, so m is not null here.
    const TDanePunktu& s = m->Data().stations[static_cast<std::size_t>(station)];
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    StatusLine->setText(Word("gui-map-status")
                            .arg(View->Description(station), polish.toString(s.x, 'f', 2),
                                 polish.toString(s.y, 'f', 2), polish.toString(s.z, 'f', 2),
                                 polish.toString(m->Data().radius, 'g', 6)));
}

}  // namespace kestrum
