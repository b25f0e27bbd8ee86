// A survey for the window's tests: a 6 x 6 terrain grid with 10 m spacing on a slope and three
// stations inside it, under the window's default file names in a folder of its own.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "gui/Form1.h"

namespace kestrum::testing {

struct WindowSurvey {
    QTemporaryDir dir;

    WindowSurvey() {
        QByteArray terrain;
        for (int j = 0; j < 6; ++j) {
            for (int i = 0; i < 6; ++i) {
                const double x = 1000 + 10 * i, y = 2000 + 10 * j;
                const double z = 100 + 0.8 * i * i - 0.5 * j + ((i + j) % 2) * 1.5;
                terrain += QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' +
                           QByteArray::number(z, 'f', 3) + '\n';
            }
        }
        Write("Wysokosci.txt", terrain);
        Write("Pomiary",
              "11 1012.5 2012.5 101.0 1.2\n12 1025.0 2031.0 108.0 1.0\n13 1040.5 2020.0 118.5 "
              "1.5\n");
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The file's bytes, or a text no file holds when it cannot be read.
    QByteArray Read(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no such file>");
    }
    // Points the window's four folder labels at this folder.
    void AimAt(TForm1& form) const {
        const QString folder = QDir::toNativeSeparators(dir.path());
        form.DirLabelPlikPunktyTerenowe->setText(folder);
        form.DirLabelPlikTriangulacja->setText(folder);
        form.DirLabelPlikPunkty->setText(folder);
        form.DirLabelPlikWynikowy->setText(folder);
    }
};

}  // namespace kestrum::testing
