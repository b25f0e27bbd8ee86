// The window's dialogs behind one interface, so that the windows can be driven without a
// person at the screen (the tests put their own answers in).
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QDialog;
class QWidget;

namespace kestrum {

class DialogHost {
  public:
    virtual ~DialogHost() = default;
    // The open-file dialog. filter is a list "description|pattern|description|pattern...",
    // patterns of one entry separated by "; "; selectedFilter counts from 1. Any name may be
    // chosen, also one that does not exist yet. An empty result means the user cancelled.
    virtual QString GetOpenFileName(QWidget* parent, const QString& proposedName,
                                    const QString& initialDir, const QString& filter,
                                    int selectedFilter) = 0;
    // A plain message with an OK button; detail (may be empty) goes under the text.
    virtual void MessageBox(QWidget* parent, const QString& text, const QString& detail) = 0;
    // A question with the buttons Yes and No; false only for No.
    virtual bool YesNo(QWidget* parent, const QString& text) = 0;
    // An error that ended an operation.
    virtual void ErrorBox(QWidget* parent, const QString& text) = 0;
    // Shows the dialog modally and returns once it is closed.
    virtual void ShowModal(QDialog& dialog) = 0;
};

// The real dialogs of Qt.
class QtDialogs : public DialogHost {
  public:
    QString GetOpenFileName(QWidget* parent, const QString& proposedName, const QString& initialDir,
                            const QString& filter, int selectedFilter) override;
    void MessageBox(QWidget* parent, const QString& text, const QString& detail) override;
    bool YesNo(QWidget* parent, const QString& text) override;
    void ErrorBox(QWidget* parent, const QString& text) override;
    void ShowModal(QDialog& dialog) override;
};

// Qt's own texts (the buttons of message boxes, the file dialog) in Polish, as the rest of
// the window. False when Qt's Polish translation is not installed.
bool LoadPolishQtTexts(QCoreApplication& app);

// Turns "description|pattern; pattern|..." into Qt's name filters "description (pattern
// pattern)". "*.*" means every file, also one without an extension, so it becomes "*".
QStringList NameFilters(const QString& filter);

}  // namespace kestrum
