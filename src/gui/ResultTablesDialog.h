// The tables written beside the result file, chosen for the rest of the session: the
// stations as a CSV and/or a GeoPackage point layer, with the columns of the batch command.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QString>

namespace kestrum {

class DialogHost;

struct ResultTablesChoice {
    bool csv = false;
    QString csvName;  // in the result file's folder, or a full path
    bool gpkg = false;
    QString gpkgName;

    bool Any() const { return csv || gpkg; }
};

class ResultTablesDialog : public QDialog {
    Q_OBJECT
  public:
    // resultName: the result file's name, from which names not chosen yet are proposed.
    ResultTablesDialog(const ResultTablesChoice& choice, const QString& resultName,
                       DialogHost& dialogs, QWidget* parent = nullptr);

    QCheckBox* Csv;
    QLineEdit* CsvName;
    QCheckBox* Gpkg;
    QLineEdit* GpkgName;

    // The choice as the fields give it; false (with the reason, Polish) when a field is not
    // usable.
    bool Choice(ResultTablesChoice& out, QString& why) const;

    // OK: closes the dialog only when the fields are usable, else says why.
    void accept() override;

  private:
    void Pick(QLineEdit* name, const QString& filter);
    void Enable();
    DialogHost& dialogs_;
};

}  // namespace kestrum
