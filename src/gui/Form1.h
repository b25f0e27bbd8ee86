// The main window: the settings of a run, the four file pickers, the run button with its
// status line and gauge, and the lists the runs share.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include "engine/Engine.h"
#include "gui/Controls.h"
#include "gui/Dialogs.h"
#include "gui/OuterZoneDialog.h"
#include "gui/ResultTablesDialog.h"
#include "gui/WaterDialog.h"

namespace kestrum {

class MapWindow;

// The open-file dialog's settings, shared by the four pickers.
struct TOpenDialog {
    QString FileName;     // proposed name in, chosen path out
    QString Filter;       // "description|pattern|..."
    int FilterIndex = 1;  // counts from 1
    QString InitialDir;

    bool Execute(DialogHost& dialogs, QWidget* parent);
};

// The window owns an engine and drives it through a host of its own; the run's state keeps
// the names of the window's fields.
class TForm1 : public QWidget {
    Q_OBJECT
    // First, so that the fields below can refer to its state.
    Engine engine_;

  public:
    // dialogs: where messages and dialogs go; null for the real ones. Not owned.
    explicit TForm1(DialogHost* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, in the order they are created.
    TSpeedButton* SpeedButton_Triangulacja;
    TSpeedButton* SpeedButton_Punkty;
    TSpeedButton* SpeedButton_Wynikowy;
    QProgressBar* PostepObliczen;
    TSpeedButton* SpeedButtonPunktyTerenowe;
    TStaticText* OpisTriangulacja;
    TStaticText* OpisPlikPunkty;
    TStaticText* OpisRo;
    TBitBtn* BitBtn_Zamknij;
    TStaticText* DirLabelPlikTriangulacja;
    TStaticText* DirLabelPlikWynikowy;
    QLineEdit* EditRo;
    QLineEdit* EditPlikPunkty;
    QLineEdit* EditPlikTriangulacja;
    TStaticText* DirLabelPlikPunkty;
    TStaticText* OpisPlikWynikowy;
    QLineEdit* EditPlikWynikowy;
    TBitBtn* BitBtnOK;
    TStaticText* OpisPromienia;
    QLineEdit* EditPromien;
    TStaticText* StaticText3;
    TStaticText* StaticText4;
    TStaticText* OpisPunktyTerenowe;
    TStaticText* DirLabelPlikPunktyTerenowe;
    QLineEdit* EditPlikPunktyTerenowe;
    QCheckBox* CheckBoxTriangulacja;
    QCheckBox* CheckBoxRysujTrojkaty;
    TMemo* Memo1;
    TStaticText* KoniecObliczen;
    QCheckBox* DodajDoGeodezji;
    TStaticText* OpisPomin;
    QLineEdit* EditPromienPlaski;
    TOpenDialog OpenDialog;

    // "Mapa poprawek..." in the window's context menu and on Ctrl+M; enabled while the last
    // run's corrections are in memory.
    QAction* MapAction;
    // "Strefa zewnętrzna…" in the same menu: the outer zone for the rest of the session.
    QAction* OuterZoneAction;
    // "Tabele wynikowe…" in the same menu: a CSV and/or a GeoPackage beside the result file
    // for the rest of the session.
    QAction* ResultTablesAction;
    QAction* CrsAction;
    // "Woda i gęstości…" in the same menu: water and rock densities for the rest of the
    // session.
    QAction* WaterAction;

    static QString DataFilter();
    static QString TerrainFilter();
    static QString MeshFilter();

    // The run's state, kept by the engine. The reuse flag is read here; the handlers that
    // clear it ask the engine to forget the terrain.
    TListaMoja<Tmatrix3int>& ListaTrojkatow;
    TListaMoja<TDanePunktu>& ListaPunktow;
    TListaMoja<TTripleDouble>& ListaPunktowTeren;
    const std::string& PlikTriangulacja;
    const std::string& PlikPunkty;
    const std::string& PlikWynikowy;
    const std::string& PlikPunktyTerenowe;
    const int& IlpPktTeren;
    const int& IlpTrojkaty;
    const double& Promien;
    const double& PromienPlaski;
    const bool& CzyTriangulacja;

    // The engine, for what the window does not show (threads, the last run's corrections
    // and statistics).
    Engine& Run() { return engine_; }
    const Engine& Run() const { return engine_; }

    // The correction run with the window's settings; raises what the run raises.
    void Licz();

    // Handlers.
    void FormCreate();
    void FormClose();
    void BitBtnOKClick();
    void CheckBoxTriangulacjaClick();
    void SpeedButtonPunktyTerenoweClick();
    void SpeedButton_TriangulacjaClick();
    void SpeedButton_PunktyClick();
    void SpeedButton_WynikowyClick();
    void EditPlikPunktyChange();
    void EditPlikPunktyTerenoweChange();
    void EditPlikTriangulacjaChange();
    void Memo1Click();
    void Memo1Enter();

    // Draws the terrain in a preview window and waits until the user has closed it.
    void RysujTrojkaty();
    void RysujTrojkaty(const TListaMoja<TTripleDouble>& points,
                       const TListaMoja<Tmatrix3int>& triangles);

    // Opens (or brings forward) the map of the last run's corrections.
    void ShowMap();
    // Asks for the outer zone; the answer holds for the runs that follow.
    void ChooseOuterZone();
    const OuterZoneChoice& OuterZone() const { return outerZone_; }
    // Asks for the tables; the answer holds for the runs that follow.
    void ChooseResultTables();
    const ResultTablesChoice& ResultTables() const { return resultTables_; }
    // Asks for the coordinate system of the text inputs (as --crs takes it); an empty
    // answer drops it. Refused codes are named and the one before stays.
    void ChooseCoordinateSystem();
    // Sets it as the dialog would; false (after the message) when OSR does not take it.
    bool SetCoordinateSystem(const QString& code);
    const QString& CoordinateSystem() const { return crs_; }
    // Asks for the water and the density map; the answer holds for the runs that follow.
    void ChooseWater();
    // The open map window; null when there is none.
    MapWindow* OpenMap() const;

    // The settings as the run reads them: each row's folder and name joined into its path.
    RunInputs Settings() const;
    // True from the run button's press until its run has returned.
    bool Running() const { return running_; }

    // A number typed into the window, in the window's locale; when the locale refuses it,
    // read once more with the other decimal mark.
    bool ToDouble(const std::string& text, double& value) const;

    // Stations of the last run without a triangle within the reading radius, as the window
    // shows them after the run (on the gauge, in its tool tip); empty for none.
    QString StationWarning() const { return warning_; }

    // A full path typed into a file field: the field keeps the name, its folder label the
    // folder, as a picker would have set them.
    static void SplitTypedPath(QLineEdit* edit, TStaticText* dirLabel);

  protected:
    // What the run shows: the status line and the gauge (each lets the window repaint).
    virtual void Status(const std::string& text);
    virtual void Progress(int percent);

    void closeEvent(QCloseEvent* e) override;
    // Enter starts the run, as in a dialog whose OK button is the default one.
    void keyPressEvent(QKeyEvent* e) override;

  private:
    class Host;  // what the run asks of the window

    void Pick(QLineEdit* edit, TStaticText* dirLabel, const QString& filter, int index);
    // Disables what could change a run's inputs; returns the states to put back.
    std::vector<std::pair<QWidget*, bool>> LockSettings();
    void RefreshMap();
    void ShowWarning();
    // The outer zone and the tables chosen, on the status line and in its tool tip.
    void ShowChoices();
    // The tables must not be an input or the result file, and replace nothing unasked;
    // false (after saying why, or after a No) when the run must not start.
    bool TablesMayBeWritten(const RunInputs& in, DialogHost& dialogs);

    std::unique_ptr<DialogHost> ownDialogs_;
    DialogHost* dialogs_;
    bool running_ = false;
    bool closeRequested_ = false;  // the window was closed during a run: stop, then close
    QPointer<MapWindow> map_;
    QString warning_;
    OuterZoneChoice outerZone_;
    ResultTablesChoice resultTables_;
    bool statusNamesOuterZone_ = false;  // the status line shows the outer zone's radius
    QString crs_;
    WaterChoice water_;
};

}  // namespace kestrum
