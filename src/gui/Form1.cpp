/*
 * Builds the program's main window with every control at a fixed pixel place and turns its fields
 * into runs of engine_. The run button locks the settings, Licz gathers the fields through
 * Settings into RunInputs, checks the extra tables and hands everything to engine_.Licz with a
 * Host that routes the run's messages, questions, status, progress and previews back to this
 * window and its DialogHost. The reference members name engine_'s lists, files and counts, so the
 * window sees what a run leaves behind. Editing an input file name or switching the mesh mode
 * makes engine_ forget its terrain, and the context-menu dialogs set the outer zone, tables,
 * coordinate system and water used by later runs.
 */
#include "gui/Form1.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <utility>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>

#include "data/GdalBand.h"
#include "gui/FormRysowanieTrojkatow.h"
#include "gui/MapWindow.h"
#include "words/Words.h"

namespace kestrum {

namespace {

const QString kTahoma = QStringLiteral("Tahoma");
const QString kCourier = QStringLiteral("Courier New");
QString PickHint() {
    return Word("gui-pick-file");
}

// The parent owns the new edit, as it does the check box of NewCheckBox.
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width, int height) {
    auto* e = new QLineEdit(parent);
    Place(e, name, left, top, width, height);
    e->setText(text);
    return e;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& caption, bool checked,
                       int left, int top, int width, int height) {
    auto* c = new QCheckBox(caption, parent);
    Place(c, name, left, top, width, height);
    c->setChecked(checked);
    return c;
}

// "strefa wewnętrzna 38%, zewnętrzna 62%, pokrycie 100%" after a run with an outer zone:
// the zones' shares of the summed corrections and the range of the outer zone's coverage;
// empty without one.
QString ZoneShares(const RunReport& report) {
    // Only indices present in both lists, with neither value NaN, are summed, so outer and total
    // cover the same stations. Example: outer sum 0.62 and total 1.0 give inner 38% and outer 62%.
    double outer = 0, total = 0;
    for (std::size_t n = 0; n < report.OuterZone.size() && n < report.Corrections.size(); ++n) {
        if (std::isnan(report.OuterZone[n]) || std::isnan(report.Corrections[n])) continue;
        outer += report.OuterZone[n];
        total += report.Corrections[n];
    }
    // Starting at least 1 and most 0 means that without any finite coverage most stays below least
    // and the function returns empty.
    double least = 1, most = 0;
    for (const double c : report.OuterCoverage) {
        if (std::isnan(c)) continue;
        least = std::min(least, c);
        most = std::max(most, c);
    }
    // !(total != 0) is true for a zero and for a NaN total, so neither yields a division or a
    // text.
    if (!(total != 0) || most < least) return {};
    const QLocale locale;
    // qRound gives the nearest whole percent, e.g. 0.375 shows as 38.
    const auto percent = [&](double share) { return locale.toString(qRound(100 * share)); };
    // A coverage short of the whole is never rounded up to it.
    const auto covered = [&](double share) {
        // The 1e-9 absorbs floating-point error: 0.29 times 100 is 28.999999999999996 in double,
        // which floors to 29 only with it, while 0.999 still gives 99.
        return locale.toString(static_cast<int>(std::floor(100 * share + 1e-9)));
    };
    // Both ends equal give one number, e.g. 100; otherwise a range such as 87–100.
    const QString coverage = covered(least) == covered(most)
                                 ? covered(least)
                                 : covered(least) + QStringLiteral("–") + covered(most);
    return Word("gui-zone-shares")
        .arg(percent((total - outer) / total), percent(outer / total), coverage);
}

}  // namespace

QString TForm1::DataFilter() {
    return Word("gui-data-filter");
}
// The terrain may also be an elevation raster.
QString TForm1::TerrainFilter() {
    return DataFilter() + Word("gui-raster-filter-tail");
}
QString TForm1::MeshFilter() {
    return Word("gui-mesh-filter");
}

// Starts from FileName, InitialDir, Filter and FilterIndex as set before the call; a cancel keeps
// FileName and returns false.
bool TOpenDialog::Execute(DialogHost& dialogs, QWidget* parent) {
    const QString chosen =
        dialogs.GetOpenFileName(parent, FileName, InitialDir, Filter, FilterIndex);
    if (chosen.isEmpty()) return false;
    FileName = chosen;
    return true;
}

// A null dialogs makes the window create and own a QtDialogs; a host passed in stays the caller's
// and is used for every dialog, so it has to outlive the window.
TForm1::TForm1(DialogHost* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ListaTrojkatow(engine_.ListaTrojkatow),
      ListaPunktow(engine_.ListaPunktow),
      ListaPunktowTeren(engine_.ListaPunktowTeren),
      PlikTriangulacja(engine_.PlikTriangulacja),
      PlikPunkty(engine_.PlikPunkty),
      PlikWynikowy(engine_.PlikWynikowy),
      PlikPunktyTerenowe(engine_.PlikPunktyTerenowe),
      IlpPktTeren(engine_.IlpPktTeren),
      IlpTrojkaty(engine_.IlpTrojkaty),
      Promien(engine_.Promien),
      PromienPlaski(engine_.PromienPlaski),
      CzyTriangulacja(engine_.CzyTriangulacja),
      dialogs_(dialogs) {
    if (dialogs_ == nullptr) {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestrum"));
    setWindowIcon(KestrumIcon());
    setFont(PixelFont(kTahoma, 11));
    // Fixed size, because every control sits at absolute pixel places inside 645 by 516.
    setFixedSize(645, 516);

    const QFont labelFont = PixelFont(kTahoma, 12);
    const QFont folderFont = PixelFont(kTahoma, 11);
    const QFont boldFont = PixelFont(kTahoma, 13, true);

    SpeedButton_Triangulacja =
        new TSpeedButton(this, "SpeedButton_Triangulacja", "T", PickHint(), 449, 150, 23, 22);
    // Off at start because the mesh box starts unchecked; CheckBoxTriangulacjaClick switches it
    // later together with the other mesh controls.
    SpeedButton_Triangulacja->setEnabled(false);
    SpeedButton_Punkty =
        new TSpeedButton(this, "SpeedButton_Punkty", "P", PickHint(), 449, 196, 23, 22);
    SpeedButton_Wynikowy =
        new TSpeedButton(this, "SpeedButton_Wynikowy", "W", PickHint(), 449, 246, 23, 22);

    PostepObliczen = new QProgressBar(this);
    Place(PostepObliczen, "PostepObliczen", 113, 395, 441, 21);
    // Progress feeds whole percents from 0 to 100.
    PostepObliczen->setRange(0, 100);
    PostepObliczen->setValue(0);
    PostepObliczen->setAlignment(Qt::AlignCenter);

    SpeedButtonPunktyTerenowe =
        new TSpeedButton(this, "SpeedButtonPunktyTerenowe", "PT", QString(), 449, 100, 23, 22);

    OpisTriangulacja =
        new TStaticText(this, "OpisTriangulacja", Word("gui-mesh-file"), 67, 154, 107, 18);
    OpisTriangulacja->setFont(labelFont);
    // The mesh caption, edit and folder label start disabled for the same reason as the mesh
    // button.
    OpisTriangulacja->setEnabled(false);
    OpisPlikPunkty =
        new TStaticText(this, "OpisPlikPunkty", Word("gui-station-file"), 64, 200, 163, 18);
    OpisPlikPunkty->setFont(labelFont);
    OpisRo = new TStaticText(this, "OpisRo", Word("gui-density"), 66, 288, 169, 18);
    OpisRo->setFont(labelFont);

    BitBtn_Zamknij = new TBitBtn(this, "BitBtn_Zamknij", TBitBtn::Kind::Close, Word("gui-close"),
                                 368, 438, 75, 25);

    DirLabelPlikTriangulacja =
        new TStaticText(this, "DirLabelPlikTriangulacja", QString(), 246, 133, 100, 17);
    DirLabelPlikTriangulacja->setFont(folderFont);
    DirLabelPlikTriangulacja->setEnabled(false);
    DirLabelPlikWynikowy =
        new TStaticText(this, "DirLabelPlikWynikowy", QString(), 246, 229, 106, 17);
    DirLabelPlikWynikowy->setFont(folderFont);

    EditRo = NewEdit(this, "EditRo", QStringLiteral("2"), 245, 286, 46, 22);
    EditRo->setFont(labelFont);
    EditPlikPunkty = NewEdit(this, "EditPlikPunkty", QStringLiteral("Pomiary"), 245, 196, 198, 22);
    EditPlikPunkty->setFont(labelFont);
    EditPlikPunkty->setPlaceholderText(Word("gui-station-hint"));
    EditPlikTriangulacja = NewEdit(this, "EditPlikTriangulacja", QStringLiteral("Triangulacja.txt"),
                                   245, 150, 198, 22);
    EditPlikTriangulacja->setFont(labelFont);
    EditPlikTriangulacja->setEnabled(false);

    DirLabelPlikPunkty = new TStaticText(this, "DirLabelPlikPunkty", QString(), 247, 179, 75, 17);
    DirLabelPlikPunkty->setFont(folderFont);
    OpisPlikWynikowy =
        new TStaticText(this, "OpisPlikWynikowy", Word("gui-result-file"), 66, 251, 83, 18);
    OpisPlikWynikowy->setFont(labelFont);
    EditPlikWynikowy =
        NewEdit(this, "EditPlikWynikowy", QStringLiteral("Kestrum_Wynik.txt"), 245, 247, 198, 22);
    EditPlikWynikowy->setFont(labelFont);

    BitBtnOK =
        new TBitBtn(this, "BitBtnOK", TBitBtn::Kind::OK, Word("gui-compute"), 216, 438, 75, 25);

    OpisPromienia = new TStaticText(this, "OpisPromienia", Word("gui-radius"), 67, 330, 173, 18);
    OpisPromienia->setFont(labelFont);
    EditPromien = NewEdit(this, "EditPromien", QStringLiteral("50"), 246, 326, 68, 22);
    EditPromien->setFont(labelFont);

    StaticText3 = new TStaticText(this, "StaticText3", Word("gui-disclaimer"), 8, 489, 417, 19);
    StaticText3->setFont(PixelFont(kCourier, 11, false, true));
    StaticText4 = new TStaticText(this, "StaticText4", Word("gui-authors"), 465, 489, 165, 18);
    StaticText4->setFont(PixelFont(kCourier, 11));

    OpisPunktyTerenowe =
        new TStaticText(this, "OpisPunktyTerenowe", Word("gui-terrain-file"), 62, 103, 181, 18);
    OpisPunktyTerenowe->setFont(labelFont);
    DirLabelPlikPunktyTerenowe =
        new TStaticText(this, "DirLabelPlikPunktyTerenowe", QString(), 245, 81, 138, 17);
    DirLabelPlikPunktyTerenowe->setFont(folderFont);
    EditPlikPunktyTerenowe =
        NewEdit(this, "EditPlikPunktyTerenowe", QStringLiteral("Wysokosci.txt"), 245, 99, 198, 22);
    EditPlikPunktyTerenowe->setFont(labelFont);
    EditPlikPunktyTerenowe->setToolTip(QStringLiteral("x  y  z"));

    CheckBoxTriangulacja = NewCheckBox(this, "CheckBoxTriangulacja", Word("gui-triangulation"),
                                       false, 497, 153, 97, 17);
    CheckBoxRysujTrojkaty = NewCheckBox(this, "CheckBoxRysujTrojkaty", Word("gui-show-triangles"),
                                        true, 497, 102, 97, 17);

    Memo1 = new TMemo(this, "Memo1", {Word("gui-about"), Fill("gui-version", {KESTRUM_VERSION})},
                      66, 8, 497, 61);
    Memo1->setFont(boldFont);

    KoniecObliczen =
        new TStaticText(this, "KoniecObliczen", Words(MsgId::Finished), 259, 369, 148, 20);
    KoniecObliczen->setFont(boldFont);
    // Hidden until Status or ShowChoices has something to show.
    KoniecObliczen->hide();

    DodajDoGeodezji =
        NewCheckBox(this, "DodajDoGeodezji", Word("gui-add-to-geodesy"), true, 497, 199, 112, 17);
    OpisPomin = new TStaticText(this, "OpisPomin", Word("gui-skip-flattening"), 345, 331, 119, 18);
    OpisPomin->setFont(labelFont);
    EditPromienPlaski = NewEdit(this, "EditPromienPlaski", QStringLiteral("0"), 470, 327, 71, 21);

    // Focus order; static texts and speed buttons never take the focus.
    QWidget* tabOrder[] = {Memo1,
                           EditPlikPunktyTerenowe,
                           CheckBoxRysujTrojkaty,
                           EditPlikTriangulacja,
                           CheckBoxTriangulacja,
                           EditPlikPunkty,
                           EditPlikWynikowy,
                           EditRo,
                           EditPromien,
                           BitBtnOK,
                           BitBtn_Zamknij,
                           DodajDoGeodezji,
                           EditPromienPlaski};
    // Links each widget to the next, giving a chain from Memo1 to EditPromienPlaski.
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    }

    connect(SpeedButtonPunktyTerenowe, &QToolButton::clicked, this,
            &TForm1::SpeedButtonPunktyTerenoweClick);
    connect(SpeedButton_Triangulacja, &QToolButton::clicked, this,
            &TForm1::SpeedButton_TriangulacjaClick);
    connect(SpeedButton_Punkty, &QToolButton::clicked, this, &TForm1::SpeedButton_PunktyClick);
    connect(SpeedButton_Wynikowy, &QToolButton::clicked, this, &TForm1::SpeedButton_WynikowyClick);
    connect(BitBtnOK, &QPushButton::clicked, this, &TForm1::BitBtnOKClick);
    // toggled, not clicked: a change of the box made by code switches the mode as well.
    connect(CheckBoxTriangulacja, &QCheckBox::toggled, this, &TForm1::CheckBoxTriangulacjaClick);
    // textChanged, not textEdited: a name written by a picker counts; the same name does not.
    connect(EditPlikPunkty, &QLineEdit::textChanged, this, &TForm1::EditPlikPunktyChange);
    connect(EditPlikPunktyTerenowe, &QLineEdit::textChanged, this,
            &TForm1::EditPlikPunktyTerenoweChange);
    connect(EditPlikTriangulacja, &QLineEdit::textChanged, this,
            &TForm1::EditPlikTriangulacjaChange);
    // A full path typed into a file field moves its folder into the label above it.
    const std::pair<QLineEdit*, TStaticText*> fields[] = {
        {EditPlikPunktyTerenowe, DirLabelPlikPunktyTerenowe},
        {EditPlikTriangulacja, DirLabelPlikTriangulacja},
        {EditPlikPunkty, DirLabelPlikPunkty},
        {EditPlikWynikowy, DirLabelPlikWynikowy}};
    for (const auto& [edit, label] : fields) {
        // Init-captures copy both pointers: the array is gone once the constructor returns, and
        // before C++20 a lambda cannot capture structured bindings by name.
        connect(edit, &QLineEdit::editingFinished, this,
                [edit = edit, label = label] { SplitTypedPath(edit, label); });
    }
    connect(Memo1, &TMemo::Click, this, &TForm1::Memo1Click);
    connect(Memo1, &TMemo::Enter, this, &TForm1::Memo1Enter);

    // The map is reached from the window's background, so the controls keep their places.
    MapAction = new QAction(Word("gui-map-action"), this);
    MapAction->setObjectName(QStringLiteral("AkcjaMapa"));
    MapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Off until a run leaves corrections; RefreshMap turns it on.
    MapAction->setEnabled(false);
    addAction(MapAction);
    // The window's own actions become its right-click menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(MapAction, &QAction::triggered, this, &TForm1::ShowMap);
    OuterZoneAction = new QAction(Word("gui-outer-zone-action"), this);
    OuterZoneAction->setObjectName(QStringLiteral("AkcjaStrefaZewnetrzna"));
    addAction(OuterZoneAction);
    connect(OuterZoneAction, &QAction::triggered, this, &TForm1::ChooseOuterZone);
    ResultTablesAction = new QAction(Word("gui-tables-action"), this);
    ResultTablesAction->setObjectName(QStringLiteral("AkcjaTabeleWynikowe"));
    addAction(ResultTablesAction);
    connect(ResultTablesAction, &QAction::triggered, this, &TForm1::ChooseResultTables);
    CrsAction = new QAction(Word("gui-crs-action"), this);
    CrsAction->setObjectName(QStringLiteral("AkcjaUkladWspolrzednych"));
    addAction(CrsAction);
    connect(CrsAction, &QAction::triggered, this, &TForm1::ChooseCoordinateSystem);
    WaterAction = new QAction(Word("gui-water-action"), this);
    WaterAction->setObjectName(QStringLiteral("AkcjaWodaIGestosci"));
    addAction(WaterAction);
    connect(WaterAction, &QAction::triggered, this, &TForm1::ChooseWater);

    // The memo is first in the focus order: it takes the focus when the window opens and
    // passes it straight on to the run button.
    Memo1->setFocus(Qt::OtherFocusReason);

    if (const QScreen* ekran = screen()) {
        // Centres the window on the available area of its screen.
        move(ekran->availableGeometry().center() - rect().center());
    }

    // Called last, because it writes into the folder labels built above.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    // Every folder label, and the picker's start folder, begins at the working directory; Settings
    // joins label and name, so a bare name means a file there.
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    DirLabelPlikPunktyTerenowe->setText(folder);
    DirLabelPlikTriangulacja->setText(folder);
    DirLabelPlikPunkty->setText(folder);
    DirLabelPlikWynikowy->setText(folder);
    OpenDialog.InitialDir = folder;
    engine_.Clear();
}

void TForm1::FormClose() {
    // Also forgets the terrain: the window object may outlive the close.
    engine_.Clear();
    MapAction->setEnabled(false);
}

void TForm1::closeEvent(QCloseEvent* e) {
    // BitBtnOKClick calls close again once the run has returned, and then running_ is false.
    if (running_) {
        // The run still uses the lists: ask it to stop; the window closes when it has.
        closeRequested_ = true;
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

// Returns each widget with its enabled state from before the lock, so the caller restores exactly
// that: mesh controls that were off stay off.
std::vector<std::pair<QWidget*, bool>> TForm1::LockSettings() {
    QWidget* settings[] = {EditPlikPunktyTerenowe,
                           EditPlikTriangulacja,
                           EditPlikPunkty,
                           EditPlikWynikowy,
                           EditRo,
                           EditPromien,
                           EditPromienPlaski,
                           CheckBoxTriangulacja,
                           CheckBoxRysujTrojkaty,
                           DodajDoGeodezji,
                           SpeedButtonPunktyTerenowe,
                           SpeedButton_Triangulacja,
                           SpeedButton_Punkty,
                           SpeedButton_Wynikowy,
                           BitBtnOK};
    std::vector<std::pair<QWidget*, bool>> states;
    for (QWidget* w : settings) {
        states.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    return states;
}

RunInputs TForm1::Settings() const {
    // Folder label, separator and name, as the pickers set them; the edit's text is what
    // the run's messages show.
    const auto file = [](const TStaticText* folder, const QLineEdit* name) {
        // The path joins the folder label and the typed name; the typed name alone goes with it
        // for the run's messages.
        const std::string typed = name->text().toStdString();
        return RunFile{JoinPath(folder->text().toStdString(), typed), typed};
    };
    RunInputs in;
    in.terrain = file(DirLabelPlikPunktyTerenowe, EditPlikPunktyTerenowe);
    in.mesh = file(DirLabelPlikTriangulacja, EditPlikTriangulacja);
    in.stations = file(DirLabelPlikPunkty, EditPlikPunkty);
    in.result = file(DirLabelPlikWynikowy, EditPlikWynikowy);
    in.density = EditRo->text().toStdString();
    in.radius = EditPromien->text().toStdString();
    in.flatRadius = EditPromienPlaski->text().toStdString();
    in.meshFile = CheckBoxTriangulacja->isChecked();
    in.mergeStations = DodajDoGeodezji->isChecked();
    in.preview = CheckBoxRysujTrojkaty->isChecked();
    // The outer-zone values go in only while the zone is on; otherwise RunInputs keeps its own
    // values.
    if (outerZone_.on) {
        in.regionalDem = outerZone_.regionalDem.toStdString();
        in.outerRadius = outerZone_.outerRadius;
        in.curvature = outerZone_.curvature;
        in.tolerance = outerZone_.tolerance;
    }
    // Beside the result file, unless a full path was chosen.
    const std::string folder = DirLabelPlikWynikowy->text().toStdString();
    if (resultTables_.csv) in.csv = JoinPath(folder, resultTables_.csvName.toStdString());
    if (resultTables_.gpkg) in.gpkg = JoinPath(folder, resultTables_.gpkgName.toStdString());
    in.crs = crs_.toStdString();
    // A station table with observed gravity gets its anomaly as a table beside the result.
    // "Wynik.txt" gets "Wynik.stacje.csv": a name no station table is likely to have.
    std::filesystem::path table(in.result.path);
    // replace_extension swaps only the last extension and appends when there is none: "Wynik" also
    // becomes "Wynik.stacje.csv".
    table.replace_extension(".stacje.csv");
    in.anomalyCsv = table.string();
    in.water = water_.water.toStdString();
    in.waterLevelField = water_.levelField.toStdString();
    // The sea level is set only while the sea option is on.
    if (water_.sea) in.seaLevel = water_.seaLevel;
    in.waterDensity = water_.waterDensity;
    in.densityRaster = water_.densityRaster.toStdString();
    return in;
}

void TForm1::ChooseCoordinateSystem() {
    // Like every Choose method, ignored during a run, whose inputs must not change under it.
    if (running_) return;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FormUklad"));
    dialog.setWindowTitle(Word("gui-crs-title"));
    dialog.setLabelText(Word("gui-crs-label"));
    dialog.setTextValue(crs_);
    // Through the host, so that tests can answer; the outcome is read from the dialog afterwards.
    dialogs_->ShowModal(dialog);
    if (dialog.result() != QDialog::Accepted) return;
    // Surrounding spaces are dropped; an empty text clears the coordinate system.
    SetCoordinateSystem(dialog.textValue().trimmed());
}

bool TForm1::SetCoordinateSystem(const QString& code) {
    // Only a non-empty code is checked; the WKT is discarded. A code CoordinateSystemWkt rejects
    // shows the reason and leaves crs_ as it was.
    if (!code.isEmpty()) {
        std::string wkt;
        Phrase reason;
        if (!CoordinateSystemWkt(code.toStdString(), wkt, reason)) {
            dialogs_->MessageBox(this, Words(MsgId::CrsError), Words(Detail{reason}));
            return false;
        }
    }
    crs_ = code;
    return true;
}

void TForm1::ChooseWater() {
    if (running_) return;
    WaterDialog dialog(water_, *dialogs_, this);
    dialogs_->ShowModal(dialog);
    WaterChoice chosen;
    QString why;
    // Kept only when the dialog was accepted and Choice produced a valid choice; otherwise water_
    // stays and the reason in why is not shown.
    if (dialog.result() != QDialog::Accepted || !dialog.Choice(chosen, why)) return;
    water_ = chosen;
    ShowChoices();
}

void TForm1::ChooseOuterZone() {
    if (running_) return;
    OuterZoneDialog dialog(outerZone_, *dialogs_, this);
    dialogs_->ShowModal(dialog);
    OuterZoneChoice chosen;
    QString why;
    // Same pattern as the water choice: an invalid or cancelled choice leaves outerZone_ as it
    // was.
    if (dialog.result() != QDialog::Accepted || !dialog.Choice(chosen, why)) return;
    outerZone_ = chosen;
    ShowChoices();
}

void TForm1::ChooseResultTables() {
    if (running_) return;
    ResultTablesDialog dialog(resultTables_, EditPlikWynikowy->text(), *dialogs_, this);
    dialogs_->ShowModal(dialog);
    ResultTablesChoice chosen;
    QString why;
    // The dialog gets the result file's name as well as the current tables.
    if (dialog.result() != QDialog::Accepted || !dialog.Choice(chosen, why)) return;
    resultTables_ = chosen;
    ShowChoices();
}

void TForm1::ShowChoices() {
    // The status line says what the runs now take besides the window's fields.
    QStringList shown, tips;
    if (outerZone_.on) {
        shown << Word("gui-outer-zone-to")
                     .arg(QLocale().toString(outerZone_.outerRadius / 1000, 'f', 1));
        tips << Word("gui-regional-dem-tip") + outerZone_.regionalDem;
    }
    QStringList tables;
    if (resultTables_.csv) {
        tables << QStringLiteral("CSV");
        tips << Word("gui-csv-table-tip") + resultTables_.csvName;
    }
    if (resultTables_.gpkg) {
        tables << QStringLiteral("GeoPackage");
        tips << QStringLiteral("GeoPackage: ") + resultTables_.gpkgName;
    }
    if (!tables.isEmpty()) {
        const QString list = tables.join(QStringLiteral(" + "));
        // The first item and a following one take different words.
        shown << (shown.isEmpty() ? Word("gui-tables-first") : Word("gui-tables-after")) + list;
    }
    if (water_.Any()) shown << water_.Summary();
    KoniecObliczen->setToolTip(tips.join(QLatin1Char('\n')));
    // statusNamesOuterZone_ marks that the line shows choices, so clearing all choices later puts
    // the finished text back; a line written by Status stays, because Status clears the flag.
    if (!shown.isEmpty()) {
        KoniecObliczen->setText(shown.join(QStringLiteral(", ")));
        KoniecObliczen->show();
    } else if (statusNamesOuterZone_) {
        KoniecObliczen->setText(Words(MsgId::Finished));
    }
    statusNamesOuterZone_ = !shown.isEmpty();
}

void TForm1::SplitTypedPath(QLineEdit* edit, TStaticText* dirLabel) {
    const QString tekst = edit->text();
    // Empty or relative text stays as it is.
    if (tekst.isEmpty() || !QDir::isAbsolutePath(tekst)) return;
    const QFileInfo plik(tekst);
    // Example: "/dane/Pomiary.txt" puts "/dane" into the label and leaves "Pomiary.txt" in the
    // edit.
    dirLabel->setText(QDir::toNativeSeparators(plik.path()));
    edit->setText(plik.fileName());
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // A focused button takes Enter itself; anywhere else it is the run button's.
        if (auto* przycisk = qobject_cast<QAbstractButton*>(focusWidget());
            przycisk != nullptr && przycisk != BitBtnOK && przycisk->isEnabled() &&
            qobject_cast<QCheckBox*>(przycisk) == nullptr) {
            przycisk->click();
        } else if (BitBtnOK->isEnabled()) {
            BitBtnOK->click();
        }
        // Accepted in every case, so Enter never reaches the parent, even with the run button
        // disabled.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm1::ShowWarning() {
    // On the gauge, where the eye goes when a run ends; no box to click away every run. The
    // tool tip names the stations.
    QStringList texts, tips;
    const int stations = ListaPunktow.Count();
    if (const auto count = engine_.Report.StationsWithoutTriangles.size(); count > 0) {
        // WordN picks the wording for the count; the station total fills the second place.
        texts << WordN("gui-warn-without-triangles", static_cast<int>(count)).arg(stations);
        tips << Words(NoTrianglesWarning(engine_));
    }
    // Stations partly on the terrain and those with unknown coverage are counted together under
    // one warning.
    if (const auto count = engine_.Report.StationsPartlyOnTerrain.size() +
                           engine_.Report.StationsCoverageUnknown.size();
        count > 0) {
        texts << Word("gui-warn-terrain-incomplete").arg(count).arg(stations);
        tips << Words(TerrainCoverageWarning(engine_));
    }
    if (const auto count = engine_.Report.StationsPartlyCovered.size(); count > 0) {
        texts << Word("gui-warn-outer-incomplete").arg(count).arg(stations);
        tips << Words(CoverageWarning(engine_));
    }
    if (const auto count = engine_.Report.StationsOffTheTerrain.size(); count > 0) {
        texts << Word("gui-warn-height-off").arg(count).arg(stations);
        tips << Words(HeightWarning(engine_));
    }
    // The regional warning depends on the message list; without stations far off the DEM it gets
    // the general text.
    if (const std::vector<Msg> w = RegionalHeightWarning(engine_); !w.empty()) {
        const auto count = engine_.Report.StationsOffTheRegionalDem.size();
        texts << (count > 0 ? Word("gui-warn-regional-far").arg(count).arg(stations)
                            : Word("gui-warn-regional-off"));
        tips << Words(w);
    }
    // Kept as warning_ besides the tool tip.
    warning_ = tips.join(QLatin1Char('\n'));
    PostepObliczen->setToolTip(warning_);
    // With an outer zone, how much of the correction each zone gave and how much of the
    // outer zone the regional terrain covered, on the gauge itself.
    const QString zones = ZoneShares(engine_.Report);
    if (texts.isEmpty()) {
        // %p% is Qt's placeholder for the percentage.
        PostepObliczen->setFormat(zones.isEmpty() ? QStringLiteral("%p%")
                                                  : QStringLiteral("%p% – ") + zones);
        // The window's palette undoes the orange of an earlier run with warnings.
        PostepObliczen->setPalette(palette());
        return;
    }
    // The zone shares go in front of the warnings.
    if (!zones.isEmpty()) texts.prepend(zones);
    PostepObliczen->setFormat(QStringLiteral("%p% – ") + texts.join(QStringLiteral("; ")));
    QPalette p = PostepObliczen->palette();
    p.setColor(QPalette::Highlight, QColor(214, 120, 0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Text, QColor(150, 40, 0));
    PostepObliczen->setPalette(p);
}

void TForm1::BitBtnOKClick() {
    if (running_) return;
    PostepObliczen->setValue(0);
    // Clearing these before ShowWarning takes the previous run's warnings off the gauge while the
    // new run starts.
    engine_.Report.StationsWithoutTriangles.clear();
    engine_.Report.StationsOffTheTerrain.clear();
    engine_.Report.StationsPartlyCovered.clear();
    engine_.Report.StationsPartlyOnTerrain.clear();
    engine_.Report.OuterZone.clear();
    ShowWarning();

    // The run handles events once per station; nothing the user does meanwhile may change
    // what it reads or the lists it works on.
    running_ = true;
    MapAction->setEnabled(false);
    // Remembered before the lock disables it, and given back afterwards if it is enabled again.
    QWidget* focused = focusWidget();
    const auto states = LockSettings();
    bool returned = false;
    QString error;
    try {
        // Licz returning early, e.g. after a refused table, still counts as returned and shows the
        // finished text; only an exception leads to the error box.
        Licz();
        returned = true;
    } catch (const std::exception& e) {
        error = QString::fromStdString(WordsUtf8(e));
    }
    // Unlocked before any error box, so the window is usable again once the message is shown.
    for (const auto& [w, enabled] : states)
        w->setEnabled(enabled);
    if (focused != nullptr && focused->isEnabled()) focused->setFocus(Qt::OtherFocusReason);
    running_ = false;
    RefreshMap();
    ShowWarning();

    if (returned) {
        KoniecObliczen->setText(Words(MsgId::Finished));
        // Lets the new status paint at once.
        QCoreApplication::processEvents();
    } else {
        dialogs_->ErrorBox(this, error);
    }
    // A close asked for during the run is carried out now; closeEvent sees running_ false and lets
    // the window close.
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

void TForm1::CheckBoxTriangulacjaClick() {
    // The terrain source changes with the mode, so what engine_ holds no longer applies.
    engine_.ForgetTerrain();
    const bool meshFile = CheckBoxTriangulacja->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(OpisTriangulacja), static_cast<QWidget*>(EditPlikTriangulacja),
          static_cast<QWidget*>(DirLabelPlikTriangulacja),
          static_cast<QWidget*>(SpeedButton_Triangulacja)}) {
        // A checked box enables the mesh controls and disables those for terrain points and
        // DodajDoGeodezji below; unchecked is the reverse.
        w->setEnabled(meshFile);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(SpeedButtonPunktyTerenowe),
          static_cast<QWidget*>(DirLabelPlikPunktyTerenowe),
          static_cast<QWidget*>(EditPlikPunktyTerenowe), static_cast<QWidget*>(OpisPunktyTerenowe),
          static_cast<QWidget*>(DodajDoGeodezji)}) {
        w->setEnabled(!meshFile);
    }
}

void TForm1::Pick(QLineEdit* edit, TStaticText* dirLabel, const QString& filter, int index) {
    // The dialog proposes the field's current name and starts on the given filter.
    OpenDialog.FileName = edit->text();
    OpenDialog.Filter = filter;
    OpenDialog.FilterIndex = index;
    if (!OpenDialog.Execute(*dialogs_, this)) return;
    const QFileInfo chosen(OpenDialog.FileName);
    // Example: choosing "/dane/Teren.txt" sets the label to "/dane" and the field to "Teren.txt".
    dirLabel->setText(QDir::toNativeSeparators(chosen.path()));
    // The same name again leaves the text, and so the reuse flag, as it is.
    edit->setText(chosen.fileName());
}

void TForm1::SpeedButtonPunktyTerenoweClick() {
    Pick(EditPlikPunktyTerenowe, DirLabelPlikPunktyTerenowe, TerrainFilter(), 2);
}

void TForm1::SpeedButton_TriangulacjaClick() {
    Pick(EditPlikTriangulacja, DirLabelPlikTriangulacja, MeshFilter(), 1);
}

void TForm1::SpeedButton_PunktyClick() {
    Pick(EditPlikPunkty, DirLabelPlikPunkty, DataFilter(), 2);
}

void TForm1::SpeedButton_WynikowyClick() {
    Pick(EditPlikWynikowy, DirLabelPlikWynikowy, DataFilter(), 2);
}

void TForm1::EditPlikPunktyChange() {
    // Any change of a file name makes the next run read the terrain again; the other two edits do
    // the same.
    engine_.ForgetTerrain();
}
void TForm1::EditPlikPunktyTerenoweChange() {
    engine_.ForgetTerrain();
}
void TForm1::EditPlikTriangulacjaChange() {
    engine_.ForgetTerrain();
}

void TForm1::Memo1Click() {
    // The memo never keeps the focus, whether clicked or entered.
    BitBtnOK->setFocus(Qt::OtherFocusReason);
}
void TForm1::Memo1Enter() {
    BitBtnOK->setFocus(Qt::OtherFocusReason);
}

void TForm1::RefreshMap() {
    // The map is offered only when the last run left corrections and there are stations.
    const bool shown = !engine_.Report.Corrections.empty() && ListaPunktow.Count() > 0;
    MapAction->setEnabled(shown);
    if (map_.isNull()) return;
    // An open map follows the runs; a run without corrections leaves nothing to show.
    if (shown) {
        // An open map is redrawn with the new data, named by the station field's text.
        map_->Display(MapDataOf(engine_, EditPlikPunkty->text()));
    } else {
        // WA_DeleteOnClose deletes the map after closing, and map_ then reads as null, so ShowMap
        // builds a new one.
        map_->close();
    }
}

MapWindow* TForm1::OpenMap() const {
    return map_.data();
}

void TForm1::ShowMap() {
    // Same condition as in RefreshMap, for the shortcut fired while the action is still off.
    if (engine_.Report.Corrections.empty() || ListaPunktow.Count() == 0) return;
    if (map_.isNull()) {
        map_ = new MapWindow(this);
        map_->setAttribute(Qt::WA_DeleteOnClose);
        map_->setWindowIcon(windowIcon());
        // Only a new map gets data here; an open one is kept current by RefreshMap.
        map_->Display(MapDataOf(engine_, EditPlikPunkty->text()));
    }
    map_->show();
    map_->raise();
    map_->activateWindow();
}

void TForm1::RysujTrojkaty() {
    RysujTrojkaty(ListaPunktowTeren, ListaTrojkatow);
}

void TForm1::RysujTrojkaty(const TListaMoja<TTripleDouble>& points,
                           const TListaMoja<Tmatrix3int>& triangles) {
    // The preview draws in every case and is destroyed when this function returns; it is shown
    // modally only while its box is checked.
    auto preview = std::make_unique<TFormRysowanieTrojkatow>(this);
    preview->Rysuj(points, triangles);
    if (CheckBoxRysujTrojkaty->isChecked()) dialogs_->ShowModal(*preview);
}

// What the run asks of the window: its dialogs, its status line and gauge, its locale, its
// preview, and whether it is closing.
class TForm1::Host : public RunHost {
  public:
    // Lives only inside Licz for one run, holding a reference to the window.
    explicit Host(TForm1& form) : form_(form) {}
    void Message(const Msg& msg, const Detail& detail) override {
        form_.dialogs_->MessageBox(&form_, Words(msg), Words(detail));
    }
    bool AskYesNo(const Msg& question) override {
        return form_.dialogs_->YesNo(&form_, Words(question));
    }
    // Status takes std::string, so the text passes from QString to std::string and back.
    void Status(const Msg& msg) override { form_.Status(Words(msg).toStdString()); }
    void Progress(int percent) override { form_.Progress(percent); }
    bool ToDouble(const std::string& text, double& value) override {
        return form_.ToDouble(text, value);
    }
    void Preview(const TListaMoja<TTripleDouble>& points,
                 const TListaMoja<Tmatrix3int>& triangles) override {
        // The window was closed while the terrain was being prepared: the run is about to
        // stop.
        if (!form_.closeRequested_) form_.RysujTrojkaty(points, triangles);
    }
    // Polled by the run; a close during the run sets closeRequested_, and the run stops at its
    // next check.
    bool StopRequested() override { return form_.closeRequested_; }
    // Lets the window repaint and take clicks, among them a close, while the run works.
    void Idle() override { QCoreApplication::processEvents(); }

  private:
    TForm1& form_;
};

void TForm1::Licz() {
    const std::pair<QLineEdit*, TStaticText*> fields[] = {
        {EditPlikPunktyTerenowe, DirLabelPlikPunktyTerenowe},
        {EditPlikTriangulacja, DirLabelPlikTriangulacja},
        {EditPlikPunkty, DirLabelPlikPunkty},
        {EditPlikWynikowy, DirLabelPlikWynikowy}};
    // Splits again, so a full path in a field whose editingFinished never fired still reaches
    // Settings as folder plus name.
    for (const auto& [edit, label] : fields)
        SplitTypedPath(edit, label);
    Host host(*this);
    const RunInputs in = Settings();
    // A refused table stops the run before engine_ reads anything.
    if (!TablesMayBeWritten(in, *dialogs_)) return;
    engine_.Licz(in, host);
}

bool TForm1::TablesMayBeWritten(const RunInputs& in, DialogHost& dialogs) {
    const auto same = [](const std::string& a, const std::string& b) {
        std::error_code ec;
        // equivalent fails when either file is missing; the error code turns that into false
        // instead of an exception.
        return a == b || (std::filesystem::equivalent(a, b, ec) && !ec);
    };
    bool exists = false;
    for (const auto& [table, shown] :
         {std::pair{in.csv, resultTables_.csvName}, std::pair{in.gpkg, resultTables_.gpkgName}}) {
        if (table.empty()) continue;
        for (const RunFile* file : {&in.stations, &in.terrain, &in.mesh, &in.result}) {
            // A table that is one of the run's own files stops the run, naming the table in the
            // message.
            if (same(table, file->path)) {
                dialogs.MessageBox(this, Word("gui-table-is-input"), shown);
                return false;
            }
        }
        std::error_code ec;
        // Remembers whether any chosen table already exists on disk.
        exists = exists || std::filesystem::exists(table, ec);
    }
    // An existing result file brings the run's own question, which covers its tables too.
    std::error_code ec;
    // Asks only when a table exists and the result file does not; with no table present, or with
    // an existing result file that the run asks about itself, nothing is asked.
    if (!exists || std::filesystem::exists(in.result.path, ec)) return true;
    return dialogs.YesNo(this, Words(MsgId::Overwrite));
}

void TForm1::Status(const std::string& text) {
    // The line now shows run text, so ShowChoices leaves it when no choices remain.
    statusNamesOuterZone_ = false;
    KoniecObliczen->setText(QString::fromStdString(text));
    KoniecObliczen->show();
    // Repaints the line and lets the user act, e.g. close the window, between steps.
    QCoreApplication::processEvents();
}

void TForm1::Progress(int percent) {
    // Also processes events, so the gauge moves and the window stays responsive.
    PostepObliczen->setValue(percent);
    QCoreApplication::processEvents();
}

bool TForm1::ToDouble(const std::string& text, double& value) const {
    // The run's texts are read with LocaleNumber, which accepts either decimal mark.
    return LocaleNumber(QString::fromStdString(text), value);
}

}  // namespace kestrum
