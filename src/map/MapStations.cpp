// The stations on the map: their symbols, the most telling on top, and their numbers placed
// clear of each other.
#include "map/CorrectionMap.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

#include <QPainterPath>

#include "map/MapDrawing.h"

namespace kestrum {

using namespace mapdrawing;

namespace {

// Text with a light halo, readable on any terrain colour.
void TekstZObwodka(QPainter& p, QPointF pos, const QString& t, const QFont& f, const QColor& kolor,
                   double obwodka) {
    QPainterPath sciezka;
    sciezka.addText(pos, f, t);
    p.strokePath(sciezka, QPen(QColor(255, 255, 255, 220), obwodka, Qt::SolidLine, Qt::RoundCap,
                               Qt::RoundJoin));
    p.fillPath(sciezka, kolor);
}

QFont CzcionkaNumeru(double f, bool outlier, bool bezTrojkatow) {
    return outlier ? Czcionka(f * 0.78, true) : Czcionka(f * 0.72, bezTrojkatow);
}

bool NachodziNaKolo(const QRectF& r, QPointF c, double promien) {
    const double dx = c.x() - std::clamp(c.x(), r.left(), r.right());
    const double dy = c.y() - std::clamp(c.y(), r.top(), r.bottom());
    return dx * dx + dy * dy < promien * promien;
}

double OdlegloscOdOdcinka(QPointF c, const QLineF& l) {
    const QPointF d = l.p2() - l.p1();
    const double dd = QPointF::dotProduct(d, d);
    const double t = dd > 0 ? std::clamp(QPointF::dotProduct(c - l.p1(), d) / dd, 0.0, 1.0) : 0;
    const QPointF q = l.p1() + t * d - c;
    return std::hypot(q.x(), q.y());
}

bool OdcinekPrzecina(const QLineF& l, const QRectF& r) {
    if (l.isNull()) return false;
    if (r.contains(l.p1()) || r.contains(l.p2())) return true;
    const QLineF boki[4] = {{r.topLeft(), r.topRight()},
                            {r.topRight(), r.bottomRight()},
                            {r.bottomRight(), r.bottomLeft()},
                            {r.bottomLeft(), r.topLeft()}};
    return std::any_of(std::begin(boki), std::end(boki), [&l](const QLineF& b) {
        return l.intersects(b, nullptr) == QLineF::BoundedIntersection;
    });
}

QRectF Obwiednia(const QRectF& r, const QLineF& l) {
    return l.isNull() ? r : r.united(QRectF(l.p1(), l.p2()).normalized());
}

// Boxes sorted into square cells, to find what lies near a box without looking at all.
class Siatka {
  public:
    Siatka(const QRectF& pole, double bok) : pole_(pole) {
        nx_ = std::clamp(static_cast<int>(std::ceil(pole.width() / bok)), 1, 256);
        ny_ = std::clamp(static_cast<int>(std::ceil(pole.height() / bok)), 1, 256);
        bx_ = std::max(pole.width() / nx_, 1e-9);
        by_ = std::max(pole.height() / ny_, 1e-9);
        komorki_.resize(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_));
    }
    void Dodaj(const QRectF& r, int id) {
        Komorki(r, [&](std::vector<int>& k) { k.push_back(id); });
    }
    // Calls f(id) for what shares a cell with r; an id may come more than once.
    template <class F>
    void Przejrzyj(const QRectF& r, F&& f) {
        Komorki(r, [&](std::vector<int>& k) {
            for (int id : k)
                f(id);
        });
    }

  private:
    template <class F>
    void Komorki(const QRectF& r, F&& f) {
        auto kol = [this](double x) {
            return std::clamp(static_cast<int>(std::floor((x - pole_.left()) / bx_)), 0, nx_ - 1);
        };
        auto wie = [this](double y) {
            return std::clamp(static_cast<int>(std::floor((y - pole_.top()) / by_)), 0, ny_ - 1);
        };
        const int x0 = kol(r.left()), x1 = kol(r.right());
        const int y0 = wie(r.top()), y1 = wie(r.bottom());
        for (int j = y0; j <= y1; ++j) {
            for (int i = x0; i <= x1; ++i)
                f(komorki_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) +
                           static_cast<std::size_t>(i)]);
        }
    }
    QRectF pole_;
    int nx_ = 1, ny_ = 1;
    double bx_ = 1, by_ = 1;
    std::vector<std::vector<int>> komorki_;
};

}  // namespace

void CorrectionMap::RysujStacje(QPainter& p, const Layout& u) const {
    const double r = u.dotRadius;
    const int n = static_cast<int>(dane_.stations.size());
    // Larger corrections on top; stations without triangles above them, outliers over all.
    std::vector<int> kolejnosc;
    for (int i = 0; i < n; ++i) {
        const TDanePunktu& s = dane_.stations[static_cast<std::size_t>(i)];
        if (std::isfinite(s.x) && std::isfinite(s.y)) kolejnosc.push_back(i);
    }
    auto ranga = [this](int i) {
        if (IsOutlier(i)) return kInf;
        if (WithoutTriangles(i)) return std::numeric_limits<double>::max();
        if (!HasCorrection(i)) return -kInf;
        const double v = dane_.corrections[static_cast<std::size_t>(i)];
        return std::abs(dwustronna_ ? v : v - dol_);
    };
    std::stable_sort(kolejnosc.begin(), kolejnosc.end(),
                     [&](int a, int b) { return ranga(a) < ranga(b); });

    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i : kolejnosc) {
        const TDanePunktu& s = dane_.stations[static_cast<std::size_t>(i)];
        const QPointF c = u.Pixel(s.x, s.y);
        if (WithoutTriangles(i)) {
            KwadratBezTrojkatow(p, c, r * 0.9);
            continue;
        }
        if (IsOutlier(i)) Pierscien(p, c, r);
        if (HasCorrection(i)) {
            Kropka(p, c, r, CorrectionColour(dane_.corrections[static_cast<std::size_t>(i)]));
        } else {
            p.setPen(QPen(QColor(110, 110, 110), std::max(1.0, r * 0.25)));
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawEllipse(c, r, r);
        }
    }

    const double f = u.textHeight;
    const double obwodka = f * 0.28;
    for (const Label& e : Labels(u)) {
        if (!e.leader.isNull()) {
            p.setPen(QPen(QColor(255, 255, 255, 220), std::max(3.0, f * 0.2), Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(e.leader);
            p.setPen(QPen(KolorNumeru(true, false), std::max(1.0, f * 0.07), Qt::SolidLine,
                          Qt::RoundCap));
            p.drawLine(e.leader);
        }
        const bool bez = WithoutTriangles(e.station);
        const QFont czc = CzcionkaNumeru(f, e.outlier, bez);
        const QFontMetricsF fm(czc);
        TekstZObwodka(p,
                      QPointF(e.box.left() + obwodka / 2, e.box.top() + obwodka / 2 + fm.ascent()),
                      e.text, czc, KolorNumeru(e.outlier, bez), obwodka);
    }
}

std::vector<CorrectionMap::Label> CorrectionMap::Labels(const Layout& u) const {
    std::vector<Label> wynik;
    if (u.frame.isEmpty()) return wynik;
    const double r = u.dotRadius, f = u.textHeight, obwodka = f * 0.28;
    const QRectF& pole = u.frame;
    const int n = static_cast<int>(dane_.stations.size());

    // What each symbol keeps clear around it. Rings and crossed squares must stay whole;
    // an ordinary dot had better stay uncovered, but may give way to an outlier's number.
    struct Kolo {
        QPointF c;
        double r = 0;
        bool twarde = false;
    };
    std::vector<Kolo> kola(static_cast<std::size_t>(n));
    std::vector<int> odstajace, bez, reszta;
    const double bok = std::max(r * 6, f * 2.5);
    Siatka siatkaKol(pole, bok);
    for (int i = 0; i < n; ++i) {
        const TDanePunktu& s = dane_.stations[static_cast<std::size_t>(i)];
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        const QPointF c = u.Pixel(s.x, s.y);
        if (!pole.contains(c)) continue;  // clipped away
        Kolo& k = kola[static_cast<std::size_t>(i)];
        k.c = c;
        k.r = IsOutlier(i) ? r * 2.35 : WithoutTriangles(i) ? r * 1.75 : r * 1.15;
        k.twarde = IsOutlier(i) || WithoutTriangles(i);
        siatkaKol.Dodaj(QRectF(c.x() - k.r, c.y() - k.r, 2 * k.r, 2 * k.r), i);
        (IsOutlier(i) ? odstajace : WithoutTriangles(i) ? bez : reszta).push_back(i);
    }
    // Who is numbered, in turn: outliers from the farthest off the scale, then stations
    // without triangles while there are few of them (many mean a radius too small, which
    // the squares show without numbers), then the rest when there are few stations.
    auto pozaSkala = [this](int i) {
        const double v = dane_.corrections[static_cast<std::size_t>(i)];
        return std::max(v - gora_, dol_ - v);
    };
    std::stable_sort(odstajace.begin(), odstajace.end(),
                     [&](int a, int b) { return pozaSkala(a) > pozaSkala(b); });
    std::vector<int> kolejka = odstajace;
    if (n <= 60 || bez.size() <= 30) kolejka.insert(kolejka.end(), bez.begin(), bez.end());
    if (n <= 60) kolejka.insert(kolejka.end(), reszta.begin(), reszta.end());

    // Greedy placement, the most important first: eight places around the symbol, starting
    // up and right; for an outlier then sixteen directions further and further out, with a
    // line back to the ring. A number never covers another number or a ring or square; it
    // had better not cover a dot nor its line cross a symbol or another line, which count
    // against a place. A number that finds no place is left out rather than drawn over
    // another: its ring or square still marks the station and hovering names it.
    struct Kierunek {
        QPointF e;  // unit vector
        int daleko;
    };
    std::vector<Kierunek> kierunki;
    constexpr int kObok[8][2] = {{1, -1}, {1, 0},  {1, 1},  {-1, -1},
                                 {-1, 0}, {-1, 1}, {0, -1}, {0, 1}};
    for (const auto& k : kObok) {
        const double dl = std::hypot(k[0], k[1]);
        kierunki.push_back({QPointF(k[0] / dl, k[1] / dl), 0});
    }
    for (int k = 1; k <= 6; ++k) {
        for (int j = 0; j < 16; ++j) {
            const double kat = std::numbers::pi / 4 - j * std::numbers::pi / 8;
            kierunki.push_back({QPointF(std::cos(kat), -std::sin(kat)), k});
        }
    }
    constexpr int kKaraKropki = 1, kKaraLinii = 4, kKaraSymbolu = 10;
    Siatka siatkaEtykiet(pole, bok);
    std::vector<int> widziane(static_cast<std::size_t>(n), -1);
    int kandydat = 0;
    for (int i : kolejka) {
        const bool odst = IsOutlier(i), bt = WithoutTriangles(i);
        const QFontMetricsF fm(CzcionkaNumeru(f, odst, bt));
        const QString text = QString::number(dane_.stations[static_cast<std::size_t>(i)].nr);
        const double bw = fm.horizontalAdvance(text) + obwodka;
        const double bh = fm.ascent() + fm.descent() + obwodka;
        const Kolo& wlasne = kola[static_cast<std::size_t>(i)];
        const double krok = std::max(bh, 2 * r);

        int najmniej = std::numeric_limits<int>::max();
        Label wybrana;
        for (const Kierunek& kr : kierunki) {
            if (kr.daleko > 0 && !odst) break;
            const QPointF& e = kr.e;
            const QPointF a = wlasne.c + e * (wlasne.r + kr.daleko * krok);
            // The box's side or corner nearest the symbol touches that point.
            const double x = e.x() > 0.3 ? a.x() : e.x() < -0.3 ? a.x() - bw : a.x() - bw / 2;
            const double y = e.y() > 0.3 ? a.y() : e.y() < -0.3 ? a.y() - bh : a.y() - bh / 2;
            const QRectF pr(x, y, bw, bh);
            if (!pole.contains(pr)) continue;
            const QLineF linia = kr.daleko > 0 ? QLineF(wlasne.c + e * wlasne.r, a) : QLineF();
            const QRectF obszar = Obwiednia(pr, linia);

            bool zle = false;
            int kara = 0;
            siatkaEtykiet.Przejrzyj(obszar, [&](int j) {
                const Label& q = wynik[static_cast<std::size_t>(j)];
                zle = zle || q.box.intersects(pr) || OdcinekPrzecina(q.leader, pr) ||
                      OdcinekPrzecina(linia, q.box);
                if (!linia.isNull() && !q.leader.isNull() &&
                    linia.intersects(q.leader, nullptr) == QLineF::BoundedIntersection) {
                    kara += kKaraLinii;
                }
            });
            if (zle) continue;
            ++kandydat;
            siatkaKol.Przejrzyj(obszar, [&](int j) {
                if (j == i || widziane[static_cast<std::size_t>(j)] == kandydat) return;
                widziane[static_cast<std::size_t>(j)] = kandydat;
                const Kolo& q = kola[static_cast<std::size_t>(j)];
                if (NachodziNaKolo(pr, q.c, q.r)) {
                    zle = zle || q.twarde;
                    kara += kKaraKropki;
                } else if (!linia.isNull() && OdlegloscOdOdcinka(q.c, linia) < q.r) {
                    kara += q.twarde ? kKaraSymbolu : kKaraKropki;
                }
            });
            if (zle || kara >= najmniej) continue;
            najmniej = kara;
            wybrana = {i, pr, text, odst, linia};
            if (kara == 0) break;
        }
        // Over ordinary dots only an outlier's number, or the number of a station without
        // triangles beside its square.
        if (najmniej == std::numeric_limits<int>::max() || (najmniej > 0 && !(odst || bt))) {
            continue;
        }
        siatkaEtykiet.Dodaj(Obwiednia(wybrana.box, wybrana.leader), static_cast<int>(wynik.size()));
        wynik.push_back(wybrana);
    }
    return wynik;
}

}  // namespace kestrum
