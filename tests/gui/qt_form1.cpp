// The main window without a run: defaults, the mode switch, the reuse flag, the pickers,
// focus, closing and the preview call.
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "gui/FakeDialogs.h"
#include "gui/Form1.h"
#include "gui/FormRysowanieTrojkatow.h"

using kestrum::TForm1;
using kestrum::testing::FakeDialogs;

namespace {

// Returns the visible text of each kind of control in the table. A memo's lines are joined with
// '|', so its two lines compare against one string. Any other kind gives "<?>", which fails the
// comparison instead of matching an empty expected text.
QString TextOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* m = qobject_cast<const kestrum::TMemo*>(w)) return m->Lines().join('|');
    return QStringLiteral("<?>");
}

// One row of the expected layout: object name, shown text, geometry in window pixels, enabled
// state and font pixel size. Bold and italic default to false, so most rows leave them out.
struct Control {
    const char* name;
    QString text;
    QRect geometry;
    bool enabled;
    int pixelSize;
    bool bold = false;
    bool italic = false;
};

}  // namespace

class TestForm1 : public QObject {
    Q_OBJECT

  private slots:
    // Closing the form in one test must not make the application quit before the later tests have
    // run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Pins the window's first state to fixed numbers: each named control's text, place, enabled
    // state and font, then the directory labels, the window size and position, and the empty state
    // before any run.
    void controlsStartWithTheirDefaults() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        // The directory is expected in native separators, so on Windows it is compared with
        // backslashes.
        const QString dir = QDir::toNativeSeparators(QDir::currentPath());
        // The memo's two lines, joined by '|' just as TextOf joins them.
        const QString memo = QStringLiteral(
            "Program do obliczania poprawki topograficznej metodą triangulacji|Wersja 0.1.0");

        // The mesh row (OpisTriangulacja, EditPlikTriangulacja, SpeedButton_Triangulacja) starts
        // disabled, because the mesh check box starts unchecked.
        const Control table[] = {
            {"SpeedButton_Triangulacja", "T", {449, 150, 23, 22}, false, 11},
            {"SpeedButton_Punkty", "P", {449, 196, 23, 22}, true, 11},
            {"SpeedButton_Wynikowy", "W", {449, 246, 23, 22}, true, 11},
            {"SpeedButtonPunktyTerenowe", "PT", {449, 100, 23, 22}, true, 11},
            {"OpisTriangulacja", "Plik z triangulacją:  ", {67, 154, 107, 18}, false, 12},
            {"OpisPlikPunkty", "Plik z punktami pomiarowymi:", {64, 200, 163, 18}, true, 12},
            {"OpisRo", "Gęstość do poprawki [g/ccm]:", {66, 288, 169, 18}, true, 12},
            {"BitBtn_Zamknij", "&Zamknij", {368, 438, 75, 25}, true, 11},
            {"EditRo", "2", {245, 286, 46, 22}, true, 12},
            {"EditPlikPunkty", "Pomiary", {245, 196, 198, 22}, true, 12},
            {"EditPlikTriangulacja", "Triangulacja.txt", {245, 150, 198, 22}, false, 12},
            {"OpisPlikWynikowy", "Plik wynikowy:", {66, 251, 83, 18}, true, 12},
            {"EditPlikWynikowy", "Kestrum_Wynik.txt", {245, 247, 198, 22}, true, 12},
            {"BitBtnOK", "Licz", {216, 438, 75, 25}, true, 11},
            {"OpisPromienia", "Promień sczytywania poprawki:", {67, 330, 173, 18}, true, 12},
            {"EditPromien", "50", {246, 326, 68, 22}, true, 12},
            {"OpisPunktyTerenowe", "Plik z punktami wysokościowymi:", {62, 103, 181, 18}, true, 12},
            {"EditPlikPunktyTerenowe", "Wysokosci.txt", {245, 99, 198, 22}, true, 12},
            {"CheckBoxTriangulacja", "Triangulacja", {497, 153, 97, 17}, true, 11},
            {"CheckBoxRysujTrojkaty", "Pokaż Trojkaty", {497, 102, 97, 17}, true, 11},
            {"Memo1", memo, {66, 8, 497, 61}, true, 13, true},
            {"KoniecObliczen", "Obliczenia zakończone", {259, 369, 148, 20}, true, 13, true},
            {"DodajDoGeodezji", "Dodaj do geodezji", {497, 199, 112, 17}, true, 11},
            {"OpisPomin", "Pomiń wypłaszczenia:", {345, 331, 119, 18}, true, 12},
            {"EditPromienPlaski", "0", {470, 327, 71, 21}, true, 11},
        };
        for (const Control& k : table) {
            auto* w = form.findChild<QWidget*>(QString::fromLatin1(k.name));
            QVERIFY2(w != nullptr, k.name);
            QCOMPARE(TextOf(w), k.text);
            // For static texts, position and height must match exactly, but the expected width is
            // only a lower bound.
            if (qobject_cast<kestrum::TStaticText*>(w) != nullptr) {
                // A static text may widen to show its caption in the font at hand.
                QCOMPARE(w->pos(), k.geometry.topLeft());
                QCOMPARE(w->height(), k.geometry.height());
                QVERIFY2(w->width() >= k.geometry.width(), k.name);
            } else {
                QCOMPARE(w->geometry(), k.geometry);
            }
            QVERIFY2(w->isEnabled() == k.enabled, k.name);
            QVERIFY2(w->font().pixelSize() == k.pixelSize, k.name);
            QVERIFY2(w->font().bold() == k.bold, k.name);
            QVERIFY2(w->font().italic() == k.italic, k.name);
        }
        // The members are the named controls.
        QCOMPARE(form.findChild<QLineEdit*>("EditRo"), form.EditRo);
        // The form's public members are the very objects found by name, so tests can use either
        // way to reach a control.
        QCOMPARE(form.findChild<QWidget*>("Memo1"), form.Memo1);
        QCOMPARE(form.findChild<QWidget*>("PostepObliczen"), form.PostepObliczen);

        // Directory labels: the working directory, disabled only in the mesh row.
        for (kestrum::TStaticText* l :
             {form.DirLabelPlikPunktyTerenowe, form.DirLabelPlikTriangulacja,
              form.DirLabelPlikPunkty, form.DirLabelPlikWynikowy}) {
            QCOMPARE(l->text(), dir);
            QCOMPARE(l->font().pixelSize(), 11);
            // Each directory label is at least 75 pixels wide, however short the directory is.
            QVERIFY(l->width() >= 75);
        }
        QCOMPARE(form.DirLabelPlikTriangulacja->isEnabled(), false);
        QCOMPARE(form.DirLabelPlikPunktyTerenowe->isEnabled(), true);
        QCOMPARE(form.DirLabelPlikPunkty->pos(), QPoint(247, 179));
        QCOMPARE(form.DirLabelPlikPunktyTerenowe->pos(), QPoint(245, 81));
        QCOMPARE(form.DirLabelPlikTriangulacja->pos(), QPoint(246, 133));
        QCOMPARE(form.DirLabelPlikWynikowy->pos(), QPoint(246, 229));
        // The open dialog's starting directory is the same working directory that the labels show.
        QCOMPARE(form.OpenDialog.InitialDir, dir);

        QCOMPARE(form.windowTitle(), QStringLiteral("Kestrum"));
        // Size, minimum and maximum are all equal, so the window cannot be resized.
        QCOMPARE(form.size(), QSize(645, 516));
        QCOMPARE(form.minimumSize(), QSize(645, 516));
        QCOMPARE(form.maximumSize(), QSize(645, 516));
        QVERIFY(!form.windowIcon().isNull());
        // The window must be centred on its screen's available area to within one pixel, which
        // allows for rounding when the leftover space is odd.
        const QPoint centre = form.screen()->availableGeometry().center();
        QVERIFY(qAbs(form.geometry().center().x() - centre.x()) <= 1);
        QVERIFY(qAbs(form.geometry().center().y() - centre.y()) <= 1);
        QCOMPARE(form.EditPlikPunkty->placeholderText(), QStringLiteral("nr x y z statyw"));
        QVERIFY(form.CheckBoxRysujTrojkaty->isChecked());
        QVERIFY(form.DodajDoGeodezji->isChecked());
        QVERIFY(!form.CheckBoxTriangulacja->isChecked());
        QVERIFY(form.KoniecObliczen->isHidden());
        QCOMPARE(form.PostepObliczen->geometry(), QRect(113, 395, 441, 21));
        QCOMPARE(form.PostepObliczen->minimum(), 0);
        QCOMPARE(form.PostepObliczen->maximum(), 100);
        QCOMPARE(form.PostepObliczen->value(), 0);
        // Nothing has been loaded yet: the reuse flag is clear and all three lists are empty.
        QVERIFY(!form.CzyTriangulacja);
        QCOMPARE(form.ListaPunktow.Count() + form.ListaPunktowTeren.Count() +
                     form.ListaTrojkatow.Count(),
                 0);
        QVERIFY(form.Memo1->isReadOnly());
        // The two bottom texts sit on one line at y 489. The left one is italic and fixed-pitch,
        // while the captions such as OpisRo are proportional.
        QCOMPARE(form.StaticText3->pos(), QPoint(8, 489));
        QCOMPARE(form.StaticText4->pos(), QPoint(465, 489));
        QVERIFY(form.StaticText3->font().italic());
        QVERIFY(!form.StaticText4->font().italic());
        QCOMPARE(form.StaticText3->font().pixelSize(), 11);
        QVERIFY(QFontInfo(form.StaticText3->font()).fixedPitch());
        QVERIFY(!QFontInfo(form.OpisRo->font()).fixedPitch());
    }

    // All children returned by findChildren are checked, Qt's inner widgets as well; any tool tip
    // outside the four listed controls fails the test.
    void hintsOnlyOnTheThreePickersAndTheTerrainEdit() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        const QStringList withHint = {"SpeedButton_Triangulacja", "SpeedButton_Punkty",
                                      "SpeedButton_Wynikowy", "EditPlikPunktyTerenowe"};
        for (QWidget* w : form.findChildren<QWidget*>()) {
            if (withHint.contains(w->objectName())) continue;
            QVERIFY2(w->toolTip().isEmpty(), qPrintable(w->objectName()));
        }
        QCOMPARE(form.SpeedButton_Triangulacja->toolTip(), QStringLiteral("Wybierz plik z dysku"));
        QCOMPARE(form.SpeedButton_Punkty->toolTip(), QStringLiteral("Wybierz plik z dysku"));
        QCOMPARE(form.SpeedButton_Wynikowy->toolTip(), QStringLiteral("Wybierz plik z dysku"));
        QCOMPARE(form.EditPlikPunktyTerenowe->toolTip(), QStringLiteral("x  y  z"));
    }

    // Captions are neither cut nor run into the next control. Without Tahoma this needs a
    // sans of its widths (DejaVu Sans Condensed, Debian package fonts-dejavu-extra).
    void captionsFitTheirControls() {
        // The resolved font families are logged, because the widths checked below depend on which
        // fonts are installed.
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        qInfo() << "sans face:" << QFontInfo(form.OpisRo->font()).family()
                << "mono face:" << QFontInfo(form.StaticText3->font()).family();
        for (kestrum::TStaticText* l :
             {form.OpisTriangulacja, form.OpisPlikPunkty, form.OpisRo, form.OpisPlikWynikowy,
              form.OpisPromienia, form.OpisPunktyTerenowe, form.OpisPomin, form.KoniecObliczen,
              form.StaticText3, form.StaticText4}) {
            // horizontalAdvance is the caption's width in pixels in the label's own font, and it
            // must not exceed the label's width. The line height may exceed the label's height by
            // one pixel.
            const int needed = QFontMetrics(l->font()).horizontalAdvance(l->text());
            QVERIFY2(needed <= l->width(), qPrintable(l->objectName()));
            QVERIFY2(QFontMetrics(l->font()).height() <= l->height() + 1,
                     qPrintable(l->objectName()));
        }
        for (QCheckBox* c :
             {form.CheckBoxTriangulacja, form.CheckBoxRysujTrojkaty, form.DodajDoGeodezji}) {
            // A check box's caption gets only the contents rectangle the style computes, which
            // leaves out the indicator. The caption's advance must fit inside that rectangle.
            QStyleOptionButton opt;
            opt.initFrom(c);
            opt.text = c->text();
            const QRect textRect = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c);
            QVERIFY2(QFontMetrics(c->font()).horizontalAdvance(c->text()) <= textRect.width(),
                     qPrintable(c->objectName()));
        }
        // A row label must end before its edit starts.
        for (kestrum::TStaticText* l :
             {form.OpisPunktyTerenowe, form.OpisTriangulacja, form.OpisPlikPunkty,
              form.OpisPlikWynikowy, form.OpisRo, form.OpisPromienia}) {
            // 245 is the left edge of the row edits (EditPlikPunkty, EditRo). right() is the
            // label's last pixel column, hence the strict comparison.
            QVERIFY2(l->geometry().right() < 245, qPrintable(l->objectName()));
        }
        QVERIFY(form.OpisPomin->geometry().right() < form.EditPromienPlaski->x());
        QVERIFY(form.KoniecObliczen->geometry().right() < form.width());
        QVERIFY(form.StaticText3->geometry().right() < form.StaticText4->x());
        QVERIFY(form.StaticText4->geometry().right() < form.width());
    }

    // Each click on the mesh box swaps which row is enabled and clears the reuse flag, whichever
    // way the box turns.
    void modeSwitchEnablesOneRowAndClearsTheFlag() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QWidget*> meshRow = {form.OpisTriangulacja, form.EditPlikTriangulacja,
                                         form.DirLabelPlikTriangulacja,
                                         form.SpeedButton_Triangulacja};
        const QList<QWidget*> pointsRow = {
            form.SpeedButtonPunktyTerenowe, form.DirLabelPlikPunktyTerenowe,
            form.EditPlikPunktyTerenowe, form.OpisPunktyTerenowe, form.DodajDoGeodezji};
        // In mesh mode the mesh row is enabled and the terrain row, merge switch included, is
        // disabled; points mode is the reverse. The flattening radius and the preview switch stay
        // enabled in both modes.
        auto check = [&](bool meshMode) {
            for (QWidget* w : meshRow)
                QVERIFY2(w->isEnabled() == meshMode, qPrintable(w->objectName()));
            for (QWidget* w : pointsRow)
                QVERIFY2(w->isEnabled() != meshMode, qPrintable(w->objectName()));
            QVERIFY(form.EditPromienPlaski->isEnabled());
            QVERIFY(form.CheckBoxRysujTrojkaty->isEnabled());
        };

        // The flag is set through Run() just before each click, so clearing it can be attributed
        // to that click. A simulated mouse click drives the box's signals as a person's click
        // would.
        form.Run().CzyTriangulacja = true;
        QTest::mouseClick(form.CheckBoxTriangulacja, Qt::LeftButton);
        QVERIFY(form.CheckBoxTriangulacja->isChecked());
        QVERIFY(!form.CzyTriangulacja);
        check(true);
        QVERIFY2(form.DodajDoGeodezji->isChecked(), "disabled, but keeps its check");

        form.Run().CzyTriangulacja = true;
        QTest::mouseClick(form.CheckBoxTriangulacja, Qt::LeftButton);
        QVERIFY(!form.CheckBoxTriangulacja->isChecked());
        QVERIFY(!form.CzyTriangulacja);
        check(false);
    }

    // Each row names the control to change, the mode it needs (the mesh edit is enabled only in
    // mesh mode) and whether the change must clear the flag. Only the three input file names clear
    // it.
    void reuseFlag_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("meshMode");
        QTest::addColumn<bool>("clears");
        QTest::newRow("station name") << "EditPlikPunkty" << false << true;
        QTest::newRow("terrain name") << "EditPlikPunktyTerenowe" << false << true;
        QTest::newRow("mesh name") << "EditPlikTriangulacja" << true << true;
        QTest::newRow("result name") << "EditPlikWynikowy" << false << false;
        QTest::newRow("density") << "EditRo" << false << false;
        QTest::newRow("radius") << "EditPromien" << false << false;
        QTest::newRow("flattening radius") << "EditPromienPlaski" << false << false;
        QTest::newRow("merge switch") << "DodajDoGeodezji" << false << false;
        QTest::newRow("preview switch") << "CheckBoxRysujTrojkaty" << false << false;
    }

    // The form is shown so that focus and key clicks reach the control. An edit gets a typed "7"
    // and a check box is clicked; the flag must survive exactly when clears is false.
    void reuseFlag() {
        QFETCH(QString, control);
        QFETCH(bool, meshMode);
        QFETCH(bool, clears);
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The mode is set before the flag, because switching the mode itself clears the flag.
        form.CheckBoxTriangulacja->setChecked(meshMode);
        form.Run().CzyTriangulacja = true;
        QWidget* w = form.findChild<QWidget*>(control);
        QVERIFY(w != nullptr && w->isEnabled());
        // Checking that the edit ends with '7' proves the key click arrived, so a flag that stays
        // set is not caused by a lost keystroke.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setFocus();
            QTest::keyClicks(e, "7");
            QVERIFY(e->text().endsWith('7'));
        } else {
            auto* c = qobject_cast<QCheckBox*>(w);
            const bool was = c->isChecked();
            QTest::mouseClick(c, Qt::LeftButton);
            QVERIFY(c->isChecked() != was);
        }
        QCOMPARE(form.CzyTriangulacja, !clears);
    }

    // Each row gives the picker button, the edit and directory label it fills, its filter string
    // and the 1-based index of the preselected pair. For example, 2 in the data filter picks
    // "Pliki tekstowe".
    void pickers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("selected");
        // A filter is a list of description and pattern pairs separated by '|'; inside a pair,
        // patterns are separated by "; ".
        const QString dataFilter = "Wszystkie pliki |*.*|Pliki tekstowe |*.txt; *.dat";
        // The terrain may also be an elevation raster.
        const QString terrainFilter =
            dataFilter + "|Rastry DEM|*.tif; *.tiff; *.asc; *.img; *.vrt; *.nc; *.grd; *.dem";
        const QString meshFilter =
            "Pliki triangulacji|*.off; *.ply; *.vtk|OFF mesh |*.off|PLY mesh (ASCII)|*.ply|VTK "
            "mesh |*.vtk|Wszystkie pliki |*.*";
        QTest::newRow("terrain") << "SpeedButtonPunktyTerenowe"
                                 << "EditPlikPunktyTerenowe"
                                 << "DirLabelPlikPunktyTerenowe" << terrainFilter << 2;
        QTest::newRow("mesh") << "SpeedButton_Triangulacja"
                              << "EditPlikTriangulacja"
                              << "DirLabelPlikTriangulacja" << meshFilter << 1;
        QTest::newRow("stations") << "SpeedButton_Punkty"
                                  << "EditPlikPunkty"
                                  << "DirLabelPlikPunkty" << dataFilter << 2;
        QTest::newRow("result") << "SpeedButton_Wynikowy"
                                << "EditPlikWynikowy"
                                << "DirLabelPlikWynikowy" << dataFilter << 2;
    }

    // Three answers are given in turn. A cancel leaves edit and label as they were, a path fills
    // both, and the same name in another directory changes only the label.
    void pickers() {
        QFETCH(QString, button);
        QFETCH(QString, edit);
        QFETCH(QString, label);
        QFETCH(QString, filter);
        QFETCH(int, selected);
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The mesh picker is disabled until mesh mode is on, so the box is checked before
        // clicking.
        if (button == "SpeedButton_Triangulacja") form.CheckBoxTriangulacja->setChecked(true);
        auto* b = form.findChild<QAbstractButton*>(button);
        auto* e = form.findChild<QLineEdit*>(edit);
        auto* l = form.findChild<QLabel*>(label);
        QVERIFY(b && e && l);
        const QString name = e->text();
        const QString folder = l->text();

        // Cancel: nothing changes.
        dialogs.openAnswers = {QString()};
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(dialogs.opens.size(), size_t(1));
        QCOMPARE(dialogs.opens[0].proposedName, name);
        // The dialog starts in the working directory, not in the label's directory, and proposes
        // the edit's current name.
        QCOMPARE(dialogs.opens[0].initialDir, QDir::toNativeSeparators(QDir::currentPath()));
        QCOMPARE(dialogs.opens[0].filter, filter);
        QCOMPARE(dialogs.opens[0].selectedFilter, selected);
        QCOMPARE(e->text(), name);
        QCOMPARE(l->text(), folder);

        // A file elsewhere: its directory, without the separator, and its bare name.
        form.Run().CzyTriangulacja = true;
        // The path has a space in a directory name and several dots in the file name. The split
        // happens at the last separator: the label gets "/srv/pomiary 2024/wyniki" and the edit
        // the whole "plik.z.kropkami.txt".
        dialogs.openAnswers = {"/srv/pomiary 2024/wyniki/plik.z.kropkami.txt"};
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(l->text(), QStringLiteral("/srv/pomiary 2024/wyniki"));
        QCOMPARE(e->text(), QStringLiteral("plik.z.kropkami.txt"));
        // A new input file clears the reuse flag, while a new result file leaves it set.
        const bool isInputName = edit != "EditPlikWynikowy";
        QCOMPARE(form.CzyTriangulacja, !isInputName);

        // The dialog starts where it started before, with the edit's new name.
        dialogs.openAnswers = {"/inny/plik.z.kropkami.txt"};
        form.Run().CzyTriangulacja = true;
        QTest::mouseClick(b, Qt::LeftButton);
        // Even after a pick elsewhere, the next dialog starts in the working directory again and
        // proposes the name now in the edit.
        QCOMPARE(dialogs.opens.back().initialDir, QDir::toNativeSeparators(QDir::currentPath()));
        QCOMPARE(dialogs.opens.back().proposedName, QStringLiteral("plik.z.kropkami.txt"));
        // Same name in another folder: only the folder changes, the terrain stays reusable.
        QCOMPARE(l->text(), QStringLiteral("/inny"));
        QCOMPARE(e->text(), QStringLiteral("plik.z.kropkami.txt"));
        QVERIFY(form.CzyTriangulacja);
    }

    // The run button holds the focus when the window opens. Clicking the read-only memo, or
    // tabbing into it, hands the focus straight back to the run button.
    void runButtonHasTheFocusAndTheMemoPassesItOn() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.BitBtnOK);

        form.EditRo->setFocus();
        QCOMPARE(QApplication::focusWidget(), form.EditRo);
        // The click goes to the memo's viewport, the widget that receives a scroll area's mouse
        // events, at a point inside its text area.
        QTest::mouseClick(form.Memo1->viewport(), Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(QApplication::focusWidget(), form.BitBtnOK);

        form.EditRo->setFocus();
        form.Memo1->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), form.BitBtnOK);
    }

    // Disabled controls drop out of the chain: the terrain edit and the merge switch appear only
    // in points mode, the mesh edit only in mesh mode. The picker buttons are never in either
    // chain.
    void tabOrder_data() {
        QTest::addColumn<bool>("meshMode");
        QTest::addColumn<QStringList>("chain");
        // After the last control the memo gets the focus and hands it to the run button.
        QTest::newRow("terrain points") << false
                                        << QStringList{"EditPlikPunktyTerenowe",
                                                       "CheckBoxRysujTrojkaty",
                                                       "CheckBoxTriangulacja",
                                                       "EditPlikPunkty",
                                                       "EditPlikWynikowy",
                                                       "EditRo",
                                                       "EditPromien",
                                                       "BitBtnOK",
                                                       "BitBtn_Zamknij",
                                                       "DodajDoGeodezji",
                                                       "EditPromienPlaski",
                                                       "BitBtnOK"};
        QTest::newRow("mesh file") << true
                                   << QStringList{"CheckBoxRysujTrojkaty",
                                                  "EditPlikTriangulacja",
                                                  "CheckBoxTriangulacja",
                                                  "EditPlikPunkty",
                                                  "EditPlikWynikowy",
                                                  "EditRo",
                                                  "EditPromien",
                                                  "BitBtnOK",
                                                  "BitBtn_Zamknij",
                                                  "EditPromienPlaski",
                                                  "BitBtnOK"};
    }

    // The mode is set before showing the form. From the first name in the chain, each Tab press on
    // the focused widget must land on the next name.
    void tabOrder() {
        QFETCH(bool, meshMode);
        QFETCH(QStringList, chain);
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.CheckBoxTriangulacja->setChecked(meshMode);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.findChild<QWidget*>(chain.first())->setFocus(Qt::TabFocusReason);
        for (int i = 1; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != nullptr);
            QCOMPARE(QApplication::focusWidget()->objectName(), chain[i]);
        }
    }

    // The close button hides the window, empties all three lists and clears the reuse flag.
    void closingFreesTheLists() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // One entry goes into each list, so that a count of zero after closing shows the lists
        // were actually cleared.
        form.ListaPunktow.Add(kestrum::TDanePunktu{1, 0, 0, 0, 1});
        form.ListaPunktowTeren.Add(kestrum::TTripleDouble{0, 0, 0});
        form.ListaTrojkatow.Add(kestrum::Tmatrix3int{0, 0, 0});
        form.Run().CzyTriangulacja = true;
        QTest::mouseClick(form.BitBtn_Zamknij, Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.ListaPunktow.Count(), 0);
        QCOMPARE(form.ListaPunktowTeren.Count(), 0);
        QCOMPARE(form.ListaTrojkatow.Count(), 0);
        QVERIFY(!form.CzyTriangulacja);
    }

    void previewIsDrawnShownModallyAndFreed() {
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        // One triangle joining the points at (0,0), (10,0) and (0,10), with heights 1 to 3,
        // referenced by indices 0, 1 and 2.
        form.ListaPunktowTeren.Add(kestrum::TTripleDouble{0, 0, 1});
        form.ListaPunktowTeren.Add(kestrum::TTripleDouble{10, 0, 2});
        form.ListaPunktowTeren.Add(kestrum::TTripleDouble{0, 10, 3});
        form.ListaTrojkatow.Add(kestrum::Tmatrix3int{0, 1, 2});
        // A QPointer turns null when its dialog is deleted, so it shows whether the preview was
        // freed after ShowModal returned.
        QPointer<QDialog> shown;
        QRgb corner = 0;
        dialogs.onModal = [&](QDialog& d) {
            shown = &d;
            auto* p = qobject_cast<kestrum::TFormRysowanieTrojkatow*>(&d);
            QVERIFY(p != nullptr);
            // The picture is sampled while the dialog is still open, since it no longer exists
            // once RysujTrojkaty returns.
            corner = p->Image1->Picture.pixel(1081, 5);
        };
        form.RysujTrojkaty();
        QCOMPARE(dialogs.modals, 1);
        QCOMPARE(corner, qRgb(0, 0, 0));
        QVERIFY2(shown.isNull(), "the preview is freed once closed");

        // The switch is looked at once more before showing.
        form.CheckBoxRysujTrojkaty->setChecked(false);
        // With the preview switch off, the second call shows no dialog, so the modal count stays
        // at 1.
        form.RysujTrojkaty();
        QCOMPARE(dialogs.modals, 1);
    }

    // The coordinate system reaches the run's inputs; a code OSR does not take is named and
    // the one before stays. The anomaly's table goes beside the result file.
    void coordinateSystemAndTheTableBesideTheResult() {
        // A known code is accepted and reaches Settings(). A rejected code yields one message
        // naming it and leaves the previous system in place. An empty string is accepted and
        // clears the setting.
        FakeDialogs dialogs;
        TForm1 form(&dialogs);
        QVERIFY(form.SetCoordinateSystem(QStringLiteral("EPSG:2180")));
        QCOMPARE(QString::fromStdString(form.Settings().crs), QStringLiteral("EPSG:2180"));
        QVERIFY(!form.SetCoordinateSystem(QStringLiteral("EPSG:999999")));
        QCOMPARE(dialogs.messages.size(), std::size_t{1});
        QVERIFY(dialogs.messages[0].detail.contains(QStringLiteral("EPSG:999999")));
        QCOMPARE(form.CoordinateSystem(), QStringLiteral("EPSG:2180"));
        QVERIFY(form.SetCoordinateSystem(QString()));
        QVERIFY(form.Settings().crs.empty());
        // Settings() derives the anomaly table's path: it ends in ".stacje.csv" and differs from
        // both the result path and the stations path.
        const kestrum::RunInputs in = form.Settings();
        QVERIFY2(QString::fromStdString(in.anomalyCsv).endsWith(QStringLiteral(".stacje.csv")),
                 in.anomalyCsv.c_str());
        QVERIFY(in.anomalyCsv != in.result.path && in.anomalyCsv != in.stations.path);
    }

    // Each description and pattern pair becomes one Qt name filter, with the patterns joined by
    // spaces in brackets and "*.*" shown as "*". The 1-based index given to the pickers counts
    // these filters in order.
    void filterStringsBecomeQtNameFilters() {
        QCOMPARE(kestrum::NameFilters(TForm1::DataFilter()),
                 (QStringList{"Wszystkie pliki (*)", "Pliki tekstowe (*.txt *.dat)"}));
        QCOMPARE(
            kestrum::NameFilters(TForm1::MeshFilter()),
            (QStringList{"Pliki triangulacji (*.off *.ply *.vtk)", "OFF mesh (*.off)",
                         "PLY mesh (ASCII) (*.ply)", "VTK mesh (*.vtk)", "Wszystkie pliki (*)"}));
    }
};

// QTEST_MAIN supplies the application object and runs every private slot of TestForm1, each _data
// slot before its test.
QTEST_MAIN(TestForm1)
#include "qt_form1.moc"
