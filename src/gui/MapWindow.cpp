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

TWidokMapy::TWidokMapy(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WidokMapy"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

void TWidokMapy::Ustaw(TDaneMapy dane) {
    mapa_.emplace(std::move(dane));
    obraz_ = QImage();
    Wskaz(-1);
    update();
}

TMapaPoprawek::TUklad TWidokMapy::Uklad() const {
    return mapa_ ? mapa_->Uklad(QSizeF(size())) : TMapaPoprawek::TUklad{};
}

QRectF TWidokMapy::Okrag() const {
    if (!mapa_ || wskazana_ < 0) return {};
    const TMapaPoprawek::TUklad uklad = Uklad();
    const TDanePunktu& s = mapa_->Dane().stacje[static_cast<std::size_t>(wskazana_)];
    const double r = mapa_->Dane().promien * uklad.skala;
    if (!(r > 0) || !std::isfinite(r)) return {};
    const QPointF c = uklad.Piksel(s.x, s.y);
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QString TWidokMapy::Opis(int stacja) const {
    if (!mapa_ || stacja < 0 || static_cast<std::size_t>(stacja) >= mapa_->Dane().stacje.size()) {
        return {};
    }
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    const auto i = static_cast<std::size_t>(stacja);
    QString t = QStringLiteral("Stacja %1: ").arg(mapa_->Dane().stacje[i].nr);
    if (!mapa_->MaPoprawke(stacja)) return t + QStringLiteral("bez poprawki");
    t += pl.toString(mapa_->Dane().poprawki[i], 'f', 6) + QStringLiteral(" mGal");
    if (mapa_->Odstajaca(stacja)) t += QStringLiteral(" (odstająca)");
    if (mapa_->BezTrojkatow(stacja)) {
        t += QStringLiteral(" (brak trójkątów w promieniu %1 m, nic nie zsumowano)")
                 .arg(pl.toString(mapa_->Dane().promien, 'g', 6));
    }
    return t;
}

void TWidokMapy::Wskaz(int stacja) {
    if (stacja == wskazana_) return;
    wskazana_ = stacja;
    update();
    emit WskazanaZmieniona(stacja);
}

void TWidokMapy::mouseMoveEvent(QMouseEvent* e) {
    Wskaz(mapa_ ? mapa_->StacjaPod(Uklad(), e->position()) : -1);
    QWidget::mouseMoveEvent(e);
}

void TWidokMapy::leaveEvent(QEvent* e) {
    Wskaz(-1);
    QWidget::leaveEvent(e);
}

void TWidokMapy::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!mapa_) {
        p.fillRect(rect(), TMapaPoprawek::Tlo());
        return;
    }
    // The map is drawn again only when the size has changed; hovering repaints the overlay.
    const qreal dpr = devicePixelRatioF();
    const QSize piksele = (QSizeF(size()) * dpr).toSize();
    if (obraz_.size() != piksele) {
        obraz_ = QImage(piksele, QImage::Format_RGB32);
        obraz_.setDevicePixelRatio(dpr);
        QPainter pm(&obraz_);
        mapa_->Rysuj(pm, QSizeF(size()));
    }
    p.drawImage(0, 0, obraz_);

    const QRectF okrag = Okrag();
    if (wskazana_ < 0) return;
    const TMapaPoprawek::TUklad uklad = Uklad();
    const TDanePunktu& s = mapa_->Dane().stacje[static_cast<std::size_t>(wskazana_)];
    const QPointF c = uklad.Piksel(s.x, s.y);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!okrag.isEmpty()) {
        p.setClipRect(uklad.ramka);
        p.setBrush(QColor(0, 70, 200, 28));
        p.setPen(QPen(QColor(0, 70, 200), 2, Qt::DashLine));
        p.drawEllipse(okrag);
        p.setClipping(false);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.drawEllipse(c, uklad.kropka + 3, uklad.kropka + 3);

    // The station's number and correction in a box beside it, kept inside the widget.
    const QString tekst = Opis(wskazana_);
    QFont f = font();
    f.setPixelSize(std::max(11, static_cast<int>(std::lround(uklad.czcionka * 0.8))));
    const QFontMetricsF fm(f);
    QRectF ramka(0, 0, fm.horizontalAdvance(tekst) + 12, fm.height() + 8);
    // Right of the circle (clear of the station's own number), else left of it.
    const double odstep = std::max(okrag.width() / 2, uklad.kropka * 2) + 8;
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

TFormMapa::TFormMapa(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("FormMapa"));
    setWindowTitle(QStringLiteral("Mapa poprawek"));
    auto* uklad = new QVBoxLayout(this);
    uklad->setContentsMargins(0, 0, 0, 0);
    uklad->setSpacing(0);
    Widok = new TWidokMapy(this);
    uklad->addWidget(Widok, 1);
    Pasek = new QLabel(kPodpowiedz, this);
    Pasek->setObjectName(QStringLiteral("Pasek"));
    Pasek->setContentsMargins(8, 4, 8, 4);
    uklad->addWidget(Pasek);
    connect(Widok, &TWidokMapy::WskazanaZmieniona, this, &TFormMapa::Opisz);
    resize(1100, 820);
}

void TFormMapa::Pokaz(TDaneMapy dane) {
    Widok->Ustaw(std::move(dane));
}

void TFormMapa::keyPressEvent(QKeyEvent* e) {
    // The map is only looked at: Escape puts it away, as it does a dialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFormMapa::Opisz(int stacja) {
    if (stacja < 0) {
        Pasek->setText(kPodpowiedz);
        return;
    }
    const TMapaPoprawek* m = Widok->Mapa();
    const TDanePunktu& s = m->Dane().stacje[static_cast<std::size_t>(stacja)];
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    Pasek->setText(QStringLiteral("%1  ·  x %2  y %3  z %4 m  ·  promień sczytywania %5 m")
                       .arg(Widok->Opis(stacja), pl.toString(s.x, 'f', 2), pl.toString(s.y, 'f', 2),
                            pl.toString(s.z, 'f', 2), pl.toString(m->Dane().promien, 'g', 6)));
}

}  // namespace kestrum
