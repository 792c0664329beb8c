// Build helper: renders the application icon (an SVG) into the PNG sizes of the hicolor
// icon theme, PNG_DIR/NxN/apps/NAME.png.
//
//     sonelle-render-icon ICON.svg PNG_DIR NAME SIZE...

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Loads the SVG once, then draws and saves a PNG for each size argument in turn; the first failure
// ends the run but keeps the PNGs already written, returning 2 for bad arguments and 1 otherwise.
int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: sonelle-render-icon ICON.svg PNG_DIR NAME SIZE...\n", stderr);
        return 2;
    }
    // Has to come before the QGuiApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "sonelle-render-icon: %s is no SVG picture\n", argv[1]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // Text that is no number gives 0, so "abc" fails the range check below.
        const int size = QByteArray(argv[i]).toInt();
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "sonelle-render-icon: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, which would show through wherever the icon is
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        // One arg fills both %2 places: size 48 gives PNG_DIR/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(dir) || !image.save(dir + u'/' + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "sonelle-render-icon: cannot write into %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
