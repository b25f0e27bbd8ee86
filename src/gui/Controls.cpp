/*
 * Qt helpers and widgets for fixed-layout dialogs. They parse numbers whatever the decimal
 * separator, fall back to installed font families, and paint the application icon and button
 * glyphs. Each widget class sets its name and absolute pixel geometry through Place, so no layout
 * manager is involved. TStaticText widens itself whenever its text or font changes. TBitBtn closes
 * or accepts its window according to its kind, and TMemo is a read-only, centred text box that
 * signals clicks and focus.
 */
#include "gui/Controls.h"

#include <cmath>

#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextDocument>

namespace kestrum {

// Tries the default locale first. If that fails, it swaps every '.' with ',' and the reverse, then
// tries once more, so text written in the other separator convention still parses. On failure
// value keeps its old content.
bool LocaleNumber(const QString& text, double& value) {
    const QLocale locale;
    const QString typed = text.trimmed();
    bool ok = false;
    double v = locale.toDouble(typed, &ok);
    if (!ok) {
        QString swapped = typed;
        for (QChar& c : swapped) {
            if (c == QLatin1Char('.')) {
                c = QLatin1Char(',');
            } else if (c == QLatin1Char(',')) {
                c = QLatin1Char('.');
            }
        }
        v = locale.toDouble(swapped, &ok);
    }
    // A parse that succeeds but yields infinity or NaN is refused as well.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

namespace {

// Keeps face if it is installed. Otherwise "Courier New" (any letter case) takes the first
// installed monospace substitute and any other face the first proportional one. When none is
// installed, the system's fixed or general font family is used.
QString AvailableFamily(const QString& face) {
    if (QFontDatabase::hasFamily(face)) return face;
    const bool mono = face.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0;
    const QStringList substitutes =
        mono ? QStringList{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}
             : QStringList{QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                           QStringLiteral("Liberation Sans")};
    for (const QString& z : substitutes) {
        if (QFontDatabase::hasFamily(z)) return z;
    }
    return mono ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// 64 x 64 design: a triangulated hill under a plumb line.
void DrawIcon(QPainter& p, int size) {
    p.setRenderHint(QPainter::Antialiasing, true);
    // Maps the 64-unit design onto size pixels, so every coordinate below stays in design units
    // whatever the pixmap size.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(224, 236, 242));
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 10, 10);

    const QPointF a(4, 56), b(18, 34), c(30, 20), d(44, 30), e(60, 56), f(26, 44), g(42, 46);
    // The seven triangles and the seven shades are paired by index, and the loop's count of 7 must
    // match both arrays.
    const QPointF triangles[][3] = {{a, b, f}, {b, c, f}, {c, d, f}, {d, g, f},
                                    {d, e, g}, {a, f, g}, {a, g, e}};
    const QColor shades[] = {QColor(0, 128, 128), QColor(0, 150, 140), QColor(0, 110, 115),
                             QColor(0, 140, 130), QColor(0, 100, 105), QColor(0, 120, 120),
                             QColor(0, 95, 100)};
    p.setPen(QPen(QColor(20, 40, 40), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 7; ++i) {
        p.setBrush(shades[i]);
        p.drawPolygon(triangles[i], 3);
    }

    // Plumb line with its bob: the pull of the rock below.
    p.setPen(QPen(QColor(200, 90, 20), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 3), QPointF(30, 11));
    QPainterPath bob;
    bob.moveTo(25, 11);
    bob.lineTo(35, 11);
    bob.lineTo(30, 18);
    bob.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 90, 20));
    p.drawPath(bob);
}

// Draws onto a transparent 16 x 16 pixmap: a green tick for OK and the door for any other kind.
QPixmap Glyph(TBitBtn::Kind kind) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (kind == TBitBtn::Kind::OK) {
        p.setPen(QPen(QColor(0, 140, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF tick[] = {{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}};
        p.drawPolyline(tick, 3);
    } else {
        // An open door.
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setBrush(QColor(150, 95, 40));
        const QPointF doorLeaf[] = {{3.5, 1.5}, {9.5, 3.5}, {9.5, 15.5}, {3.5, 14.5}};
        p.drawPolygon(doorLeaf, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 210, 80));
        p.drawEllipse(QPointF(8.3, 9), 0.9, 0.9);
    }
    return pm;
}

}  // namespace

QFont PixelFont(const QString& face, int pixelHeight, bool bold, bool italic) {
    QFont f(AvailableFamily(face));
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QIcon KestrumIcon() {
    QIcon icon;
    // Each size gets its own rendering, so QIcon can hand out a pixmap drawn at that size instead
    // of a scaled one.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        DrawIcon(p, size);
        // Ends painting before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void Place(QWidget* w, const char* name, int left, int top, int width, int height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(left, top, width, height);
}

TStaticText::TStaticText(QWidget* parent, const char* name, const QString& caption, int left,
                         int top, int width, int height)
    : QLabel(parent), givenWidth_(width) {
    Place(this, name, left, top, width, height);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
    setText(caption);
}

// Every caption change goes through Fit, so the label always holds its whole text.
void TStaticText::setText(const QString& caption) {
    QLabel::setText(caption);
    Fit();
}

void TStaticText::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    // A new font changes the text's width, so the label is refitted.
    if (e->type() == QEvent::FontChange) Fit();
}

void TStaticText::Fit() {
    // Width is the text's advance plus one pixel, but never less than givenWidth_, and the height
    // is left alone. With givenWidth_ = 50, text 80 pixels wide gives 81, and text 30 pixels wide
    // gives 50.
    const int needed = QFontMetrics(font()).horizontalAdvance(text()) + 1;
    resize(qMax(givenWidth_, needed), height());
}

TSpeedButton::TSpeedButton(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint, int left, int top, int width, int height)
    : QToolButton(parent) {
    Place(this, name, left, top, width, height);
    setText(caption);
    setToolTip(hint);
    // Clicking does not take focus from the field being edited.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

TBitBtn::TBitBtn(QWidget* parent, const char* name, Kind kind, const QString& caption, int left,
                 int top, int width, int height)
    : QPushButton(parent), kind_(kind) {
    Place(this, name, left, top, width, height);
    setText(caption);
    setIcon(QIcon(Glyph(kind)));
    setIconSize(QSize(16, 16));
    // The button does not become the dialog's default when it gets focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // A Close button closes its top-level window. Any other kind accepts that window only if
        // it is a QDialog, and otherwise the click does nothing.
        if (kind_ == Kind::Close) {
            window()->close();
        } else if (auto* dialog = qobject_cast<QDialog*>(window())) {
            dialog->accept();
        }
    });
}

TMemo::TMemo(QWidget* parent, const char* name, const QStringList& lines, int left, int top,
             int width, int height)
    : QTextEdit(parent) {
    Place(this, name, left, top, width, height);
    setReadOnly(true);
    setAcceptRichText(false);
    // Tab moves focus on instead of being typed into the read-only text.
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Centring is set on the document's default option, so it applies to every line.
    QTextOption options = document()->defaultTextOption();
    options.setAlignment(Qt::AlignHCenter);
    document()->setDefaultTextOption(options);
    setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TMemo::Lines() const {
    // Splits at the same '\n' the constructor joined with; an empty text gives one empty line.
    return toPlainText().split(QLatin1Char('\n'));
}

void TMemo::mousePressEvent(QMouseEvent* e) {
    QTextEdit::mousePressEvent(e);
    // Click is emitted after the base handler has placed the cursor.
    emit Click();
}

void TMemo::focusInEvent(QFocusEvent* e) {
    QTextEdit::focusInEvent(e);
    // Enter follows the base focus handling, as Click does for presses.
    emit Enter();
}

}  // namespace kestrum
