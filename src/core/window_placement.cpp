#include "core/window_placement.h"

#include "core/ini_file.h"

namespace sonelle {
namespace {

const QString kSection = QStringLiteral("Windows");

}  // namespace

QPoint restoredPosition(int storedLeft, int storedTop, QSize screenTwips, QSize windowTwips)
{
    int top = storedTop;
    if (top < 0 || top > screenTwips.height() - 1000)
        top = (screenTwips.height() - windowTwips.height()) / 2;
    int left = storedLeft;
    if (left < 0 || left > screenTwips.width() - 1000)
        left = (screenTwips.width() - windowTwips.width()) / 2;
    return {left, top};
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

StoredPlacement readPlacement(const QString& settingsFile)
{
    const IniFile ini = IniFile::load(settingsFile);
    const auto number = [&ini](const char* key) {
        return IniNumber(ini.value(kSection, QLatin1String(key)).left(kIniValueLimit));
    };
    return {number("Left"), number("Top"), number("Width"), number("Height"), number("State")};
}

void savePlacement(const QString& settingsFile, int state, QPoint positionTwips, QSize sizeTwips)
{
    IniFile ini = IniFile::load(settingsFile);
    if (state == kStateNormal) {
        ini.setValue(kSection, QStringLiteral("Top"), QString::number(positionTwips.y()));
        ini.setValue(kSection, QStringLiteral("Left"), QString::number(positionTwips.x()));
    }
    ini.setValue(kSection, QStringLiteral("State"), QString::number(state));
    if (state == kStateNormal) {
        ini.setValue(kSection, QStringLiteral("Width"), QString::number(sizeTwips.width()));
        ini.setValue(kSection, QStringLiteral("Height"), QString::number(sizeTwips.height()));
    }
    ini.save(settingsFile);
}

}  // namespace sonelle
