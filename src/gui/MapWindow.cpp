#include "gui/MapWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrum {

namespace {

const QString kPodpowiedz =
    QStringLiteral("Wskaż stację kursorem, aby zobaczyć jej poprawkę i promień sczytywania.");

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WidokMapy"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

void MapView::SetData(MapData dane) {
    map_.emplace(std::move(dane));
    obraz_ = QImage();
    Point(-1);
    update();
}

CorrectionMap::Layout MapView::LayoutNow() const {
    return map_ ? map_->LayoutAt(QSizeF(size())) : CorrectionMap::Layout{};
}

QRectF MapView::Circle() const {
    if (!map_ || wskazana_ < 0) return {};
    const CorrectionMap::Layout uklad = LayoutNow();
    const TDanePunktu& s = map_->Data().stations[static_cast<std::size_t>(wskazana_)];
    const double r = map_->Data().radius * uklad.scale;
    if (!(r > 0) || !std::isfinite(r)) return {};
    const QPointF c = uklad.Pixel(s.x, s.y);
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QString MapView::Description(int stacja) const {
    if (!map_ || stacja < 0 || static_cast<std::size_t>(stacja) >= map_->Data().stations.size()) {
        return {};
    }
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    const auto i = static_cast<std::size_t>(stacja);
    QString t = QStringLiteral("Stacja %1: ").arg(map_->Data().stations[i].nr);
    if (!map_->HasCorrection(stacja)) return t + QStringLiteral("bez poprawki");
    t += pl.toString(map_->Data().corrections[i], 'f', 6) + QStringLiteral(" mGal");
    if (map_->IsOutlier(stacja)) t += QStringLiteral(" (odstająca)");
    if (map_->WithoutTriangles(stacja)) {
        t += QStringLiteral(" (brak trójkątów w promieniu %1 m, nic nie zsumowano)")
                 .arg(pl.toString(map_->Data().radius, 'g', 6));
    }
    return t;
}

void MapView::Point(int stacja) {
    if (stacja == wskazana_) return;
    wskazana_ = stacja;
    update();
    emit PointedChanged(stacja);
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
    const QSize piksele = (QSizeF(size()) * dpr).toSize();
    if (obraz_.size() != piksele) {
        obraz_ = QImage(piksele, QImage::Format_RGB32);
        obraz_.setDevicePixelRatio(dpr);
        QPainter pm(&obraz_);
        map_->Rysuj(pm, QSizeF(size()));
    }
    p.drawImage(0, 0, obraz_);

    const QRectF okrag = Circle();
    if (wskazana_ < 0) return;
    const CorrectionMap::Layout uklad = LayoutNow();
    const TDanePunktu& s = map_->Data().stations[static_cast<std::size_t>(wskazana_)];
    const QPointF c = uklad.Pixel(s.x, s.y);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!okrag.isEmpty()) {
        p.setClipRect(uklad.frame);
        p.setBrush(QColor(0, 70, 200, 28));
        p.setPen(QPen(QColor(0, 70, 200), 2, Qt::DashLine));
        p.drawEllipse(okrag);
        p.setClipping(false);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.drawEllipse(c, uklad.dotRadius + 3, uklad.dotRadius + 3);

    // The station's number and correction in a box beside it, kept inside the widget.
    const QString tekst = Description(wskazana_);
    QFont f = font();
    f.setPixelSize(std::max(11, static_cast<int>(std::lround(uklad.textHeight * 0.8))));
    const QFontMetricsF fm(f);
    QRectF ramka(0, 0, fm.horizontalAdvance(tekst) + 12, fm.height() + 8);
    // Right of the circle (clear of the station's own number), else left of it.
    const double odstep = std::max(okrag.width() / 2, uklad.dotRadius * 2) + 8;
    ramka.moveCenter(c + QPointF(odstep + ramka.width() / 2, 0));
    if (ramka.right() > width() - 2) ramka.moveRight(c.x() - odstep);
    if (ramka.left() < 2) ramka.moveLeft(2);
    if (ramka.top() < 2) ramka.moveTop(2);
    if (ramka.bottom() > height() - 2) ramka.moveBottom(height() - 2);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(ramka, 4, 4);
    p.setFont(f);
    p.setPen(QColor(20, 20, 20));
    p.drawText(ramka, Qt::AlignCenter, tekst);
}

MapWindow::MapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormMapa"));
    setWindowTitle(QStringLiteral("Mapa poprawek"));
    auto* uklad = new QVBoxLayout(this);
    uklad->setContentsMargins(0, 0, 0, 0);
    uklad->setSpacing(0);
    View = new MapView(this);
    uklad->addWidget(View, 1);
    StatusLine = new QLabel(kPodpowiedz, this);
    StatusLine->setObjectName(QStringLiteral("Pasek"));
    StatusLine->setContentsMargins(8, 4, 8, 4);
    uklad->addWidget(StatusLine);
    connect(View, &MapView::PointedChanged, this, &MapWindow::Describe);
    resize(1100, 820);
}

void MapWindow::Display(MapData dane) {
    View->SetData(std::move(dane));
}

void MapWindow::keyPressEvent(QKeyEvent* e) {
    // The map is only looked at: Escape puts it away, as it does a dialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MapWindow::Describe(int stacja) {
    if (stacja < 0) {
        StatusLine->setText(kPodpowiedz);
        return;
    }
    const CorrectionMap* m = View->Map();
    const TDanePunktu& s = m->Data().stations[static_cast<std::size_t>(stacja)];
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    StatusLine->setText(QStringLiteral("%1  ·  x %2  y %3  z %4 m  ·  promień sczytywania %5 m")
                            .arg(View->Description(stacja), pl.toString(s.x, 'f', 2),
                                 pl.toString(s.y, 'f', 2), pl.toString(s.z, 'f', 2),
                                 pl.toString(m->Data().radius, 'g', 6)));
}

}  // namespace kestrum
