// Runs one of the programs as a user would, in a folder of the test's choosing, without a
// display: what it printed and how it ended. The program speaks its default language unless
// the test names another (a LANGUAGE value, as a user would set it).
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kestrum::testing {

struct Outcome {
    int code = -1;  // exit code; -1 for a crash or a hang
    QByteArray out, err;
};

inline Outcome RunProgram(const QStringList& args, const QString& folder,
                          const QString& platform = QString(),
                          const QString& program = QStringLiteral(KESTRUM_CLI),
                          const QString& language = QString()) {
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LANGUAGE", "LC_ALL",
                             "LC_MESSAGES", "LANG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    if (!language.isEmpty()) env.insert(QStringLiteral("LANGUAGE"), language);
    if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Open MPI leaves its own allocations to the end of the process; a sanitizer build
    // would report them as ours and change the exit status.
    if (program.contains(QStringLiteral("kestrum-mpi"))) {
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                       QStringLiteral("detect_leaks=0"));
    }
    process.setProcessEnvironment(env);
    process.start(program, args);
    Outcome w;
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
    }
    if (process.exitStatus() == QProcess::NormalExit) w.code = process.exitCode();
    w.out = process.readAllStandardOutput();
    w.err = process.readAllStandardError();
    return w;
}

}  // namespace kestrum::testing
