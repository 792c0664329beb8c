/*
 * Decides where and in which state a window reappears, and moves that data to and from the
 * settings. Stored values are read as plain numbers and not checked here; restoredPosition and
 * fittedPlacement bring them into range, the first in twips and the second in pixels.
 */
#include "core/window_placement.h"

#include "core/settings_store.h"

namespace sonelle {
namespace {

const QString kSection = QStringLiteral("Windows");

}  // namespace

QPoint restoredPosition(int storedLeft, int storedTop, QSize screenTwips, QSize windowTwips)
{
    int top = storedTop;
    // The 1000 twips keep a strip of the window on the screen. On a screen 16200 high a stored top
    // of 15500 exceeds 15200, so a window 6000 high goes to 5100.
    if (top < 0 || top > screenTwips.height() - 1000)
        top = (screenTwips.height() - windowTwips.height()) / 2;
    int left = storedLeft;
    if (left < 0 || left > screenTwips.width() - 1000)
        left = (screenTwips.width() - windowTwips.width()) / 2;
    return {left, top};
}

QRect fittedPlacement(QPoint position, QSize size, QRect available, QSize minimum)
{
    if (available.isEmpty())
        return {position, size.expandedTo(minimum)};
    // The minimum is applied last, so it wins over the area's size.
    const QSize fitted = size.boundedTo(available.size()).expandedTo(minimum);
    // In 64 bits: the area's far edge less the size never overflows.
    const auto fit = [](long long start, long long length, long long areaStart, long long areaLength) {
        // The outer max decides when the window is too long. In an area 0..1920, start 1800 with
        // length 400 moves to 1520, while length 2200 gives -280 and is raised to 0.
        return int(std::max(areaStart, std::min(start, areaStart + areaLength - length)));
    };
    return {QPoint(fit(position.x(), fitted.width(), available.x(), available.width()),
                   fit(position.y(), fitted.height(), available.y(), available.height())),
            fitted};
}

int restoredState(ShowRequest request, int storedState)
{
    switch (request) {
    case ShowRequest::Maximized:
        return kStateMaximized;
    case ShowRequest::Minimized:
        return kStateMinimized;
    case ShowRequest::Normal:
        break;
    }
    return storedState;
}

StoredPlacement readPlacement(const SettingsStore& settings)
{
    const auto number = [&settings](const char* key) { return settings.number(kSection, QLatin1String(key)); };
    return {number("Left"), number("Top"), number("Width"), number("Height"), number("State")};
}

void savePlacement(SettingsStore& settings, int state, QPoint positionTwips, QSize sizeTwips)
{
    // A maximised or minimised window's own geometry must not overwrite the one to return to.
    if (state == kStateNormal) {
        settings.setValue(kSection, QStringLiteral("Top"), positionTwips.y());
        settings.setValue(kSection, QStringLiteral("Left"), positionTwips.x());
    }
    settings.setValue(kSection, QStringLiteral("State"), state);
    if (state == kStateNormal) {
        settings.setValue(kSection, QStringLiteral("Width"), sizeTwips.width());
        settings.setValue(kSection, QStringLiteral("Height"), sizeTwips.height());
    }
}

}  // namespace sonelle
