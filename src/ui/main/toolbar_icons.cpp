#include "ui/main/toolbar_icons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>

#include <initializer_list>
#include <mutex>

// Resources of a static library are registered by hand; the registration function lives
// in the global namespace.
static void initIconResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(icons); });
}

namespace sonelle {

namespace {

// One toolbar picture: theme names tried in order, then our own icon.
struct IconSource {
    const char* themeNames[4];  // unused places null
    const char* ownIcon;  // file name in the resources
};

const IconSource kToolbarSources[kToolbarImageCount] = {
    {{"media-playback-start"}, "play.svg"},
    {{"media-playback-pause"}, "pause.svg"},
    {{"media-playback-stop"}, "stop.svg"},
    {{"media-skip-backward"}, "previous.svg"},
    {{"media-skip-forward"}, "next.svg"},
    {{"media-playlist-shuffle"}, "random.svg"},
    {{}, "app.svg"},
    {{"view-media-equalizer", "multimedia-equalizer", "audio-equalizer", "multimedia-volume-control"},
     "equalizer.svg"},
    {{"document-open"}, "open.svg"},
    {{}, "app.svg"},
    {{"preferences-system"}, "options.svg"},
    {{"application-exit"}, "exit.svg"},
    {{"media-playlist-repeat"}, "play_mode.svg"},
};

const IconSource kMuteSources[kMuteImageCount] = {
    {{"audio-volume-high"}, "mute.svg"},
    {{"audio-volume-muted"}, "unmute.svg"},
};

// Pixels fainter than this (of 255) are left to the background: with white as the mask
// colour a faint edge would otherwise become an opaque light fringe.
constexpr int kInkAlpha = 48;
constexpr QRgb kWhite = 0xFFFFFFu;
constexpr QRgb kNearWhite = 0xFEFEFEu;

QString resourcePath(const char* file)
{
    return QStringLiteral(":/sonelle/icons/") + QLatin1String(file);
}

bool themeAllowed()
{
    return qEnvironmentVariableIntValue("SONELLE_NO_ICON_THEME") != 1;
}

bool hasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) >= kInkAlpha)
                return true;
        }
    }
    return false;
}

// An image of `size` pixels with a transparent background; null when the file is
// missing or not an image.
QImage renderOwnIcon(const char* file, int size)
{
    initIconResources();
    QSvgRenderer renderer(resourcePath(file));
    if (!renderer.isValid())
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// The theme's picture for the first of the names it has, centred in a cell of `size`;
// null when the theme has none (or only a blank one).
QImage themeIcon(const char* const (&names)[4], int size)
{
    for (const char* name : names) {
        if (!name)
            break;
        const QIcon icon = QIcon::fromTheme(QLatin1String(name));
        if (icon.isNull())
            continue;
        QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
        if (pixmap.isNull())
            continue;
        if (pixmap.width() > size || pixmap.height() > size)
            pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage cell(size, size, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        painter.drawPixmap((size - pixmap.width()) / 2, (size - pixmap.height()) / 2, pixmap);
        painter.end();
        if (hasInk(cell))
            return cell;
    }
    return {};
}

QImage cellImage(const IconSource& source)
{
    QImage image;
    if (themeAllowed())
        image = themeIcon(source.themeNames, kToolbarImageSize);
    if (image.isNull())
        image = renderOwnIcon(source.ownIcon, kToolbarImageSize);
    return image;
}

// Lays a picture onto the white strip at cell `index`: faint pixels stay white (they
// become transparent in the toolbar), the others are blended over white and kept off
// pure white so that they do not turn into holes.
void putCell(QImage& strip, int index, const QImage& picture)
{
    if (picture.isNull())
        return;
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const int left = index * kToolbarImageSize;
    for (int y = 0; y < kToolbarImageSize && y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(strip.scanLine(y)) + left;
        for (int x = 0; x < kToolbarImageSize && x < source.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            if (alpha < kInkAlpha)
                continue;
            const auto over = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
            QRgb pixel = qRgb(over(qRed(in[x])), over(qGreen(in[x])), over(qBlue(in[x])));
            if ((pixel & kWhite) == kWhite)
                pixel = 0xFF000000u | kNearWhite;
            out[x] = pixel;
        }
    }
}

QImage strip(const IconSource* sources, int count)
{
    QImage image(kToolbarImageSize * count, kToolbarImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < count; ++i)
        putCell(image, i, cellImage(sources[i]));
    return image;
}

}  // namespace

QImage toolbarStrip()
{
    return strip(kToolbarSources, kToolbarImageCount);
}

QImage muteStrip()
{
    return strip(kMuteSources, kMuteImageCount);
}

QIcon appIcon()
{
    // Rendered once per application object (the main window and the tray both ask for it);
    // dropped when the application goes, while pixmaps may still be freed.
    static QIcon cached;
    if (!cached.isNull())
        return cached;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage image = renderOwnIcon("app.svg", size);
        if (!image.isNull())
            cached.addPixmap(QPixmap::fromImage(image));
    }
    if (!cached.isNull())
        qAddPostRoutine([] { cached = QIcon(); });
    return cached;
}

}  // namespace sonelle
