// Runs one of the programs as a user would, in a folder of the test's choosing, without a
// display: what it printed and how it ended.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kestrum::testing {

struct Wynik {
    int kod = -1;  // exit code; -1 for a crash or a hang
    QByteArray wyjscie, bledy;
};

inline Wynik Uruchom(const QStringList& argumenty, const QString& katalog,
                     const QString& platforma = QString(),
                     const QString& program = QStringLiteral(KESTRUM_CLI)) {
    QProcess proces;
    proces.setWorkingDirectory(katalog);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* zmienna : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(zmienna));
    if (!platforma.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platforma);
    proces.setProcessEnvironment(env);
    proces.start(program, argumenty);
    Wynik w;
    if (!proces.waitForFinished(300000)) {
        proces.kill();
        proces.waitForFinished();
    }
    if (proces.exitStatus() == QProcess::NormalExit) w.kod = proces.exitCode();
    w.wyjscie = proces.readAllStandardOutput();
    w.bledy = proces.readAllStandardError();
    return w;
}

}  // namespace kestrum::testing
