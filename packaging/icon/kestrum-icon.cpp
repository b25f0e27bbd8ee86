// Writes the window's icon, drawn by the same code, as PNG files for the desktop:
// OUTPUT_FOLDER/<size>x<size>/apps/kestrum.png.
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include "gui/Controls.h"

int main(int argc, char** argv) {
    // Run during the build: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application is made after the platform is set and before the argument check, because the
    // icon is drawn into pixmaps, which need a running GUI application.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    const QDir outDir(QString::fromLocal8Bit(argv[1]));
    const QIcon icon = kestrum::KestrumIcon();
    for (int i = 2; i < argc; ++i) {
        // Text that is not a number gives 0 here, and the size check below turns that into an
        // error.
        const int size = std::atoi(argv[i]);
        // A ratio of 1.0 asks for exactly size pixels. QIcon may hand back a smaller pixmap than
        // asked, so the size is compared below.
        const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
        if (size <= 0 || pixmap.size() != QSize(size, size)) {
            std::fprintf(stderr, "no %s pixel icon\n", argv[i]);
            return 1;
        }
        // For size 48, this gives OUTPUT_FOLDER/48x48/apps/kestrum.png.
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = outDir.filePath(folder + QStringLiteral("/kestrum.png"));
        if (!outDir.mkpath(folder) || !pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
