#include "gui/Form1.h"

#include <cmath>
#include <exception>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>

#include "gui/FormRysowanieTrojkatow.h"
#include "gui/MapWindow.h"

namespace kestrum {

namespace {

const QString kTahoma = QStringLiteral("Tahoma");
const QString kCourier = QStringLiteral("Courier New");
const QString kWybierz = QStringLiteral("Wybierz plik z dysku");

QLineEdit* NowyEdit(QWidget* parent, const char* name, const QString& text, int left, int top,
                    int width, int height) {
    auto* e = new QLineEdit(parent);
    Place(e, name, left, top, width, height);
    e->setText(text);
    return e;
}

QCheckBox* NowyCheckBox(QWidget* parent, const char* name, const QString& caption, bool checked,
                        int left, int top, int width, int height) {
    auto* c = new QCheckBox(caption, parent);
    Place(c, name, left, top, width, height);
    c->setChecked(checked);
    return c;
}

}  // namespace

const QString TForm1::DataFilter =
    QStringLiteral("Wszystkie pliki |*.*|Pliki tekstowe |*.txt; *.dat");
const QString TForm1::MeshFilter = QStringLiteral(
    "Pliki triangulacji|*.off; *.ply; *.vtk|OFF mesh |*.off|PLY mesh (ASCII)|*.ply|VTK mesh "
    "|*.vtk|Wszystkie pliki |*.*");

bool TOpenDialog::Execute(DialogHost& dialogs, QWidget* parent) {
    const QString chosen =
        dialogs.GetOpenFileName(parent, FileName, InitialDir, Filter, FilterIndex);
    if (chosen.isEmpty()) return false;
    FileName = chosen;
    return true;
}

TForm1::TForm1(DialogHost* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs) {
    if (dialogs_ == nullptr) {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestrum"));
    setWindowIcon(KestrumIcon());
    setFont(PixelFont(kTahoma, 11));
    setFixedSize(645, 516);

    const QFont opis = PixelFont(kTahoma, 12);
    const QFont katalog = PixelFont(kTahoma, 11);
    const QFont gruba = PixelFont(kTahoma, 13, true);

    SpeedButton_Triangulacja =
        new TSpeedButton(this, "SpeedButton_Triangulacja", "T", kWybierz, 449, 150, 23, 22);
    SpeedButton_Triangulacja->setEnabled(false);
    SpeedButton_Punkty =
        new TSpeedButton(this, "SpeedButton_Punkty", "P", kWybierz, 449, 196, 23, 22);
    SpeedButton_Wynikowy =
        new TSpeedButton(this, "SpeedButton_Wynikowy", "W", kWybierz, 449, 246, 23, 22);

    PostepObliczen = new QProgressBar(this);
    Place(PostepObliczen, "PostepObliczen", 113, 395, 441, 21);
    PostepObliczen->setRange(0, 100);
    PostepObliczen->setValue(0);
    PostepObliczen->setAlignment(Qt::AlignCenter);

    SpeedButtonPunktyTerenowe =
        new TSpeedButton(this, "SpeedButtonPunktyTerenowe", "PT", QString(), 449, 100, 23, 22);

    OpisTriangulacja = new TStaticText(this, "OpisTriangulacja",
                                       QStringLiteral("Plik z triangulacją:  "), 67, 154, 107, 18);
    OpisTriangulacja->setFont(opis);
    OpisTriangulacja->setEnabled(false);
    OpisPlikPunkty = new TStaticText(
        this, "OpisPlikPunkty", QStringLiteral("Plik z punktami pomiarowymi:"), 64, 200, 163, 18);
    OpisPlikPunkty->setFont(opis);
    OpisRo = new TStaticText(this, "OpisRo", QStringLiteral("Gęstość do poprawki [g/ccm]:"), 66,
                             288, 169, 18);
    OpisRo->setFont(opis);

    BitBtn_Zamknij = new TBitBtn(this, "BitBtn_Zamknij", TBitBtn::Kind::Close,
                                 QStringLiteral("&Zamknij"), 368, 438, 75, 25);

    DirLabelPlikTriangulacja =
        new TStaticText(this, "DirLabelPlikTriangulacja", QString(), 246, 133, 100, 17);
    DirLabelPlikTriangulacja->setFont(katalog);
    DirLabelPlikTriangulacja->setEnabled(false);
    DirLabelPlikWynikowy =
        new TStaticText(this, "DirLabelPlikWynikowy", QString(), 246, 229, 106, 17);
    DirLabelPlikWynikowy->setFont(katalog);

    EditRo = NowyEdit(this, "EditRo", QStringLiteral("2"), 245, 286, 46, 22);
    EditRo->setFont(opis);
    EditPlikPunkty = NowyEdit(this, "EditPlikPunkty", QStringLiteral("Pomiary"), 245, 196, 198, 22);
    EditPlikPunkty->setFont(opis);
    EditPlikPunkty->setPlaceholderText(QStringLiteral("nr x y z statyw"));
    EditPlikTriangulacja = NowyEdit(this, "EditPlikTriangulacja",
                                    QStringLiteral("Triangulacja.txt"), 245, 150, 198, 22);
    EditPlikTriangulacja->setFont(opis);
    EditPlikTriangulacja->setEnabled(false);

    DirLabelPlikPunkty = new TStaticText(this, "DirLabelPlikPunkty", QString(), 247, 179, 75, 17);
    DirLabelPlikPunkty->setFont(katalog);
    OpisPlikWynikowy = new TStaticText(this, "OpisPlikWynikowy", QStringLiteral("Plik wynikowy:"),
                                       66, 251, 83, 18);
    OpisPlikWynikowy->setFont(opis);
    EditPlikWynikowy =
        NowyEdit(this, "EditPlikWynikowy", QStringLiteral("Kestrum_Wynik.txt"), 245, 247, 198, 22);
    EditPlikWynikowy->setFont(opis);

    BitBtnOK =
        new TBitBtn(this, "BitBtnOK", TBitBtn::Kind::OK, QStringLiteral("Licz"), 216, 438, 75, 25);

    OpisPromienia = new TStaticText(
        this, "OpisPromienia", QStringLiteral("Promień sczytywania poprawki:"), 67, 330, 173, 18);
    OpisPromienia->setFont(opis);
    EditPromien = NowyEdit(this, "EditPromien", QStringLiteral("50"), 246, 326, 68, 22);
    EditPromien->setFont(opis);

    StaticText3 = new TStaticText(
        this, "StaticText3",
        QStringLiteral("Wyniki sprawdzaj przed użyciem; program bez gwarancji."), 8, 489, 417, 19);
    StaticText3->setFont(PixelFont(kCourier, 11, false, true));
    StaticText4 = new TStaticText(this, "StaticText4", QStringLiteral("Autorzy: zespół Kestrum"),
                                  465, 489, 165, 18);
    StaticText4->setFont(PixelFont(kCourier, 11));

    OpisPunktyTerenowe =
        new TStaticText(this, "OpisPunktyTerenowe",
                        QStringLiteral("Plik z punktami wysokościowymi:"), 62, 103, 181, 18);
    OpisPunktyTerenowe->setFont(opis);
    DirLabelPlikPunktyTerenowe =
        new TStaticText(this, "DirLabelPlikPunktyTerenowe", QString(), 245, 81, 138, 17);
    DirLabelPlikPunktyTerenowe->setFont(katalog);
    EditPlikPunktyTerenowe =
        NowyEdit(this, "EditPlikPunktyTerenowe", QStringLiteral("Wysokosci.txt"), 245, 99, 198, 22);
    EditPlikPunktyTerenowe->setFont(opis);
    EditPlikPunktyTerenowe->setToolTip(QStringLiteral("x  y  z"));

    CheckBoxTriangulacja = NowyCheckBox(this, "CheckBoxTriangulacja",
                                        QStringLiteral("Triangulacja"), false, 497, 153, 97, 17);
    CheckBoxRysujTrojkaty = NowyCheckBox(this, "CheckBoxRysujTrojkaty",
                                         QStringLiteral("Pokaż Trojkaty"), true, 497, 102, 97, 17);

    Memo1 = new TMemo(
        this, "Memo1",
        {QStringLiteral("Program do obliczania poprawki topograficznej metodą triangulacji"),
         QStringLiteral("Wersja " KESTRUM_VERSION)},
        66, 8, 497, 61);
    Memo1->setFont(gruba);

    KoniecObliczen = new TStaticText(this, "KoniecObliczen", QString::fromUtf8(texts::Finished),
                                     259, 369, 148, 20);
    KoniecObliczen->setFont(gruba);
    KoniecObliczen->hide();

    DodajDoGeodezji = NowyCheckBox(this, "DodajDoGeodezji", QStringLiteral("Dodaj do geodezji"),
                                   true, 497, 199, 112, 17);
    OpisPomin = new TStaticText(this, "OpisPomin", QStringLiteral("Pomiń wypłaszczenia:"), 345, 331,
                                119, 18);
    OpisPomin->setFont(opis);
    EditPromienPlaski = NowyEdit(this, "EditPromienPlaski", QStringLiteral("0"), 470, 327, 71, 21);

    // Focus order; static texts and speed buttons never take the focus.
    QWidget* kolejnosc[] = {Memo1,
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
    for (std::size_t i = 0; i + 1 < std::size(kolejnosc); ++i) {
        setTabOrder(kolejnosc[i], kolejnosc[i + 1]);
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
    const std::pair<QLineEdit*, TStaticText*> pola[] = {
        {EditPlikPunktyTerenowe, DirLabelPlikPunktyTerenowe},
        {EditPlikTriangulacja, DirLabelPlikTriangulacja},
        {EditPlikPunkty, DirLabelPlikPunkty},
        {EditPlikWynikowy, DirLabelPlikWynikowy}};
    for (const auto& [edit, label] : pola) {
        connect(edit, &QLineEdit::editingFinished, this,
                [edit = edit, label = label] { SplitTypedPath(edit, label); });
    }
    connect(Memo1, &TMemo::Click, this, &TForm1::Memo1Click);
    connect(Memo1, &TMemo::Enter, this, &TForm1::Memo1Enter);

    // The map is reached from the window's background, so the controls keep their places.
    MapAction = new QAction(QStringLiteral("Mapa poprawek…"), this);
    MapAction->setObjectName(QStringLiteral("AkcjaMapa"));
    MapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    MapAction->setEnabled(false);
    addAction(MapAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(MapAction, &QAction::triggered, this, &TForm1::ShowMap);

    // The memo is first in the focus order: it takes the focus when the window opens and
    // passes it straight on to the run button.
    Memo1->setFocus(Qt::OtherFocusReason);

    if (const QScreen* ekran = screen()) {
        move(ekran->availableGeometry().center() - rect().center());
    }

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    const QString katalog = QDir::toNativeSeparators(QDir::currentPath());
    DirLabelPlikPunktyTerenowe->setText(katalog);
    DirLabelPlikTriangulacja->setText(katalog);
    DirLabelPlikPunkty->setText(katalog);
    DirLabelPlikWynikowy->setText(katalog);
    OpenDialog.InitialDir = katalog;
    CzyTriangulacja = false;
    ListaTrojkatow.Clear();
    ListaPunktowTeren.Clear();
    ListaPunktow.Clear();
}

void TForm1::FormClose() {
    ListaTrojkatow.Clear();
    ListaPunktow.Clear();
    ListaPunktowTeren.Clear();
    // The window object may outlive the close; nothing in memory is valid for a run now.
    CzyTriangulacja = false;
    MapAction->setEnabled(false);
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (running_) {
        // The run still uses the lists: ask it to stop; the window closes when it has.
        closeRequested_ = true;
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

std::vector<std::pair<QWidget*, bool>> TForm1::LockSettings() {
    QWidget* ustawienia[] = {EditPlikPunktyTerenowe,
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
    std::vector<std::pair<QWidget*, bool>> stany;
    for (QWidget* w : ustawienia) {
        stany.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    return stany;
}

RunInputs TForm1::Settings() const {
    RunInputs in;
    in.DirLabelPlikPunktyTerenowe = DirLabelPlikPunktyTerenowe->text().toStdString();
    in.EditPlikPunktyTerenowe = EditPlikPunktyTerenowe->text().toStdString();
    in.DirLabelPlikTriangulacja = DirLabelPlikTriangulacja->text().toStdString();
    in.EditPlikTriangulacja = EditPlikTriangulacja->text().toStdString();
    in.DirLabelPlikPunkty = DirLabelPlikPunkty->text().toStdString();
    in.EditPlikPunkty = EditPlikPunkty->text().toStdString();
    in.DirLabelPlikWynikowy = DirLabelPlikWynikowy->text().toStdString();
    in.EditPlikWynikowy = EditPlikWynikowy->text().toStdString();
    in.EditRo = EditRo->text().toStdString();
    in.EditPromien = EditPromien->text().toStdString();
    in.EditPromienPlaski = EditPromienPlaski->text().toStdString();
    in.CheckBoxTriangulacja = CheckBoxTriangulacja->isChecked();
    in.DodajDoGeodezji = DodajDoGeodezji->isChecked();
    in.CheckBoxRysujTrojkaty = CheckBoxRysujTrojkaty->isChecked();
    return in;
}

void TForm1::SplitTypedPath(QLineEdit* edit, TStaticText* dirLabel) {
    const QString tekst = edit->text();
    if (tekst.isEmpty() || !QDir::isAbsolutePath(tekst)) return;
    const QFileInfo plik(tekst);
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
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm1::ShowWarning() {
    warning_ = QString::fromStdString(NoTrianglesWarning(*this));
    PostepObliczen->setToolTip(warning_);
    if (warning_.isEmpty()) {
        PostepObliczen->setFormat(QStringLiteral("%p%"));
        PostepObliczen->setPalette(palette());
        return;
    }
    // On the gauge, where the eye goes when a run ends; no box to click away every run.
    const int ile = static_cast<int>(StationsWithoutTriangles.size());
    PostepObliczen->setFormat(QStringLiteral("%p% – stacje bez trójkątów w promieniu: %1 z %2")
                                  .arg(ile)
                                  .arg(ListaPunktow.Count()));
    QPalette p = PostepObliczen->palette();
    p.setColor(QPalette::Highlight, QColor(214, 120, 0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Text, QColor(150, 40, 0));
    PostepObliczen->setPalette(p);
}

void TForm1::BitBtnOKClick() {
    if (running_) return;
    PostepObliczen->setValue(0);
    StationsWithoutTriangles.clear();
    ShowWarning();
    const std::pair<QLineEdit*, TStaticText*> pola[] = {
        {EditPlikPunktyTerenowe, DirLabelPlikPunktyTerenowe},
        {EditPlikTriangulacja, DirLabelPlikTriangulacja},
        {EditPlikPunkty, DirLabelPlikPunkty},
        {EditPlikWynikowy, DirLabelPlikWynikowy}};
    for (const auto& [edit, label] : pola)
        SplitTypedPath(edit, label);
    const RunInputs in = Settings();

    // The run handles events once per station; nothing the user does meanwhile may change
    // what it reads or the lists it works on.
    running_ = true;
    MapAction->setEnabled(false);
    QWidget* fokus = focusWidget();
    const auto stany = LockSettings();
    bool zakonczony = false;
    QString blad;
    try {
        Licz(in, *this);
        zakonczony = true;
    } catch (const std::exception& e) {
        blad = QString::fromUtf8(e.what());
    }
    for (const auto& [w, wlaczony] : stany)
        w->setEnabled(wlaczony);
    if (fokus != nullptr && fokus->isEnabled()) fokus->setFocus(Qt::OtherFocusReason);
    running_ = false;
    RefreshMap();
    ShowWarning();

    if (zakonczony) {
        KoniecObliczen->setText(QString::fromUtf8(texts::Finished));
        QCoreApplication::processEvents();
    } else {
        dialogs_->ErrorBox(this, blad);
    }
    if (closeRequested_) {
        closeRequested_ = false;
        close();
    }
}

void TForm1::CheckBoxTriangulacjaClick() {
    CzyTriangulacja = false;
    const bool siatka = CheckBoxTriangulacja->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(OpisTriangulacja), static_cast<QWidget*>(EditPlikTriangulacja),
          static_cast<QWidget*>(DirLabelPlikTriangulacja),
          static_cast<QWidget*>(SpeedButton_Triangulacja)}) {
        w->setEnabled(siatka);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(SpeedButtonPunktyTerenowe),
          static_cast<QWidget*>(DirLabelPlikPunktyTerenowe),
          static_cast<QWidget*>(EditPlikPunktyTerenowe), static_cast<QWidget*>(OpisPunktyTerenowe),
          static_cast<QWidget*>(DodajDoGeodezji)}) {
        w->setEnabled(!siatka);
    }
}

void TForm1::Pick(QLineEdit* edit, TStaticText* dirLabel, const QString& filter, int index) {
    OpenDialog.FileName = edit->text();
    OpenDialog.Filter = filter;
    OpenDialog.FilterIndex = index;
    if (!OpenDialog.Execute(*dialogs_, this)) return;
    const QFileInfo wybrany(OpenDialog.FileName);
    dirLabel->setText(QDir::toNativeSeparators(wybrany.path()));
    // The same name again leaves the text, and so the reuse flag, as it is.
    edit->setText(wybrany.fileName());
}

void TForm1::SpeedButtonPunktyTerenoweClick() {
    Pick(EditPlikPunktyTerenowe, DirLabelPlikPunktyTerenowe, DataFilter, 2);
}

void TForm1::SpeedButton_TriangulacjaClick() {
    Pick(EditPlikTriangulacja, DirLabelPlikTriangulacja, MeshFilter, 1);
}

void TForm1::SpeedButton_PunktyClick() {
    Pick(EditPlikPunkty, DirLabelPlikPunkty, DataFilter, 2);
}

void TForm1::SpeedButton_WynikowyClick() {
    Pick(EditPlikWynikowy, DirLabelPlikWynikowy, DataFilter, 2);
}

void TForm1::EditPlikPunktyChange() {
    CzyTriangulacja = false;
}
void TForm1::EditPlikPunktyTerenoweChange() {
    CzyTriangulacja = false;
}
void TForm1::EditPlikTriangulacjaChange() {
    CzyTriangulacja = false;
}

void TForm1::Memo1Click() {
    BitBtnOK->setFocus(Qt::OtherFocusReason);
}
void TForm1::Memo1Enter() {
    BitBtnOK->setFocus(Qt::OtherFocusReason);
}

void TForm1::RefreshMap() {
    const bool sa = !Corrections.empty() && ListaPunktow.Count() > 0;
    MapAction->setEnabled(sa);
    if (map_.isNull()) return;
    // An open map follows the runs; a run without corrections leaves nothing to show.
    if (sa) {
        map_->Display(MapDataOf(*this, EditPlikPunkty->text()));
    } else {
        map_->close();
    }
}

MapWindow* TForm1::OpenMap() const {
    return map_.data();
}

void TForm1::ShowMap() {
    if (Corrections.empty() || ListaPunktow.Count() == 0) return;
    if (map_.isNull()) {
        map_ = new MapWindow(this);
        map_->setAttribute(Qt::WA_DeleteOnClose);
        map_->setWindowIcon(windowIcon());
        map_->Display(MapDataOf(*this, EditPlikPunkty->text()));
    }
    map_->show();
    map_->raise();
    map_->activateWindow();
}

void TForm1::RysujTrojkaty() {
    RysujTrojkaty(ListaPunktowTeren, ListaTrojkatow);
}

void TForm1::RysujTrojkaty(const TListaMoja<TTripleDouble>& punkty,
                           const TListaMoja<Tmatrix3int>& trojkaty) {
    auto okno = std::make_unique<TFormRysowanieTrojkatow>(this);
    okno->Rysuj(punkty, trojkaty);
    if (CheckBoxRysujTrojkaty->isChecked()) dialogs_->ShowModal(*okno);
}

void TForm1::Message(const std::string& text, const std::string& detail) {
    dialogs_->MessageBox(this, QString::fromStdString(text), QString::fromStdString(detail));
}

bool TForm1::AskYesNo(const std::string& text) {
    return dialogs_->YesNo(this, QString::fromStdString(text));
}

void TForm1::Status(const std::string& text) {
    KoniecObliczen->setText(QString::fromStdString(text));
    KoniecObliczen->show();
    QCoreApplication::processEvents();
}

void TForm1::Progress(int percent) {
    PostepObliczen->setValue(percent);
    QCoreApplication::processEvents();
}

void TForm1::Idle() {
    QCoreApplication::processEvents();
}

bool TForm1::ToDouble(const std::string& text, double& value) {
    const QLocale locale;
    const QString tekst = QString::fromStdString(text);
    bool ok = false;
    double v = locale.toDouble(tekst, &ok);
    if (!ok) {
        // A number the locale refuses is read once more with the other decimal mark, so
        // that 2.67 typed under a comma locale (or 2,67 under a point one) means 2.67.
        QString zamieniony = tekst;
        for (QChar& c : zamieniony) {
            if (c == QLatin1Char('.')) {
                c = QLatin1Char(',');
            } else if (c == QLatin1Char(',')) {
                c = QLatin1Char('.');
            }
        }
        v = locale.toDouble(zamieniony, &ok);
    }
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

void TForm1::Preview(const TListaMoja<TTripleDouble>& points,
                     const TListaMoja<Tmatrix3int>& triangles) {
    // The window was closed while the terrain was being prepared: the run is about to stop.
    if (closeRequested_) return;
    RysujTrojkaty(points, triangles);
}

}  // namespace kestrum
