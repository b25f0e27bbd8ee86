// What the drivers of the main window share: dialogs that never wait for anybody, and a
// working folder holding a survey under the window's default file names.
#pragma once

#include <cstdio>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "gui/Form1.h"

namespace kestrum::shots {

// Messages of the run are printed and remembered, so that a broken run is never taken for a
// good one; a yes/no question is answered yes, a modal dialog is closed at once.
class UnattendedDialogs : public DialogHost {
  public:
    bool failed = false;

    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            int) override {
        return {};
    }
    void MessageBox(QWidget*, const QString& text, const QString& detail) override {
        std::fprintf(stderr, "message: %s %s\n", qPrintable(text), qPrintable(detail));
        failed = true;
    }
    bool YesNo(QWidget*, const QString&) override { return true; }
    void ErrorBox(QWidget*, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        failed = true;
    }
    void ShowModal(QDialog& dialog) override { dialog.accept(); }
};

// The command line of a driver: OUTPUT_FOLDER SURVEY_FOLDER. False, after printing the
// usage, when it is not that; the output folder is made if missing.
inline bool ParseArgs(int argc, char** argv, QString& outDir, QDir& survey) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SURVEY_FOLDER\n", argv[0]);
        return false;
    }
    outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    survey = QDir(QString::fromLocal8Bit(argv[2]));
    return QDir().mkpath(outDir);
}

// Copies terrain.txt and stations.txt of the survey folder into the working folder as
// "Wysokosci.txt" and "Pomiary" and makes it the current folder.
inline bool PrepareSurvey(const QString& workDir, const QDir& survey) {
    const auto copyFile = [](const QString& from, const QString& to) {
        if (QFile::copy(from, to)) return true;
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        return false;
    };
    if (workDir.isEmpty() ||
        !copyFile(survey.filePath(QStringLiteral("terrain.txt")),
                  QDir(workDir).filePath(QStringLiteral("Wysokosci.txt"))) ||
        !copyFile(survey.filePath(QStringLiteral("stations.txt")),
                  QDir(workDir).filePath(QStringLiteral("Pomiary")))) {
        return false;
    }
    return QDir::setCurrent(workDir);
}

inline bool PrepareSurvey(const QTemporaryDir& workDir, const QDir& survey) {
    return workDir.isValid() && PrepareSurvey(workDir.path(), survey);
}

}  // namespace kestrum::shots
