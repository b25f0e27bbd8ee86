// Small controls that behave the way the windows expect: static texts that never cut their
// caption, speed buttons that take no focus, bitmap buttons with a glyph and a kind, and a
// read-only centred memo that reports clicks and focus.
#pragma once

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace kestrum {

// Font of the given face and character height in pixels. A face missing on the machine is
// replaced by one of about its widths, so that captions fit the sizes the controls were given:
// a condensed sans for Tahoma, a monospace for Courier New.
QFont PixelFont(const QString& face, int pixelHeight, bool bold = false, bool italic = false);

// The program's icon, drawn at every size a window manager asks for.
QIcon KestrumIcon();

// A number typed into a window, in the default locale; one the locale refuses is read once
// more with the other decimal mark, so that 2.67 typed under a comma locale (or 2,67 under
// a point one) means 2.67. False, value untouched, when neither gives a finite number.
bool LocaleNumber(const QString& text, double& value);

// Gives the widget its object name and its place in the parent's client area.
void Place(QWidget* w, const char* name, int left, int top, int width, int height);

// A caption without a frame. It widens (never narrows) to show its whole text, so a long
// directory never gets cut.
class TStaticText : public QLabel {
    Q_OBJECT
  public:
    TStaticText(QWidget* parent, const char* name, const QString& caption, int left, int top,
                int width, int height);
    void setText(const QString& caption);

  protected:
    void changeEvent(QEvent* e) override;

  private:
    void Fit();
    int givenWidth_;  // width given at creation
};

// A flat-looking button that never takes the focus; its hint is the tool tip.
class TSpeedButton : public QToolButton {
    Q_OBJECT
  public:
    TSpeedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                 int left, int top, int width, int height);
};

// A push button with a glyph. An OK button closes a dialog with the accepted result; a close
// button closes its window.
class TBitBtn : public QPushButton {
    Q_OBJECT
  public:
    enum class Kind { OK, Close };
    TBitBtn(QWidget* parent, const char* name, Kind kind, const QString& caption, int left, int top,
            int width, int height);
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// A read-only memo with centred lines. Click and Enter mirror a mouse press and the arrival
// of the focus.
class TMemo : public QTextEdit {
    Q_OBJECT
  public:
    TMemo(QWidget* parent, const char* name, const QStringList& lines, int left, int top, int width,
          int height);
    QStringList Lines() const;

  signals:
    void Click();
    void Enter();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

}  // namespace kestrum
