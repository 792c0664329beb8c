#include "ui/main/toolbar_icons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QStringList>

#include <memory>

using namespace sonelle;

namespace {

constexpr int kCell = kToolbarImageSize;

// Pixels of cell `index` that are not the strip's transparent white.
int inkInCell(const QImage& strip, int index)
{
    int ink = 0;
    for (int y = 0; y < kCell; ++y) {
        for (int x = index * kCell; x < (index + 1) * kCell; ++x) {
            if ((strip.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                ++ink;
        }
    }
    return ink;
}

// Points Qt at an installed icon theme (the offscreen platform knows none) for as long
// as it lives; themed() tells whether the theme has the toolbar's pictures.
class InstalledTheme {
public:
    InstalledTheme() : m_name(QIcon::themeName()), m_paths(QIcon::themeSearchPaths())
    {
        if (!m_paths.contains(QStringLiteral("/usr/share/icons")))
            QIcon::setThemeSearchPaths(m_paths + QStringList{QStringLiteral("/usr/share/icons")});
        if (QIcon::fromTheme(QStringLiteral("media-playback-start")).isNull())
            QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    ~InstalledTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }
    static bool themed() { return !QIcon::fromTheme(QStringLiteral("media-playback-start")).isNull(); }

private:
    QString m_name;
    QStringList m_paths;
};

// Runs the icon code with the desktop theme allowed (an installed one where there is
// one) or with our own icons only.
class IconPath : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            m_theme = std::make_unique<InstalledTheme>();
        else
            qputenv("SONELLE_NO_ICON_THEME", "1");
    }
    void TearDown() override
    {
        qunsetenv("SONELLE_NO_ICON_THEME");
        m_theme.reset();
    }

private:
    std::unique_ptr<InstalledTheme> m_theme;
};

TEST_P(IconPath, EveryStripCellHasAPicture)
{
    const struct { QImage strip; int count; const char* name; } strips[] = {
        {toolbarStrip(), kToolbarImageCount, "toolbar"}, {muteStrip(), kMuteImageCount, "mute"}};
    for (const auto& s : strips) {
        ASSERT_EQ(s.strip.size(), QSize(kCell * s.count, kCell)) << s.name;
        for (int i = 0; i < s.count; ++i) {
            const int ink = inkInCell(s.strip, i);
            // A recognisable picture covers a fair part of its cell, not a few stray dots.
            EXPECT_GE(ink, 40) << s.name << " cell " << i;
            EXPECT_LT(ink, kCell * kCell) << s.name << " cell " << i << " has no transparent background";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Icons, IconPath, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Theme" : "OwnIcons"; });

TEST(ToolbarIcons, ThemePicturesAreUsedWhereTheThemeHasThem)
{
    InstalledTheme theme;
    if (!InstalledTheme::themed())
        GTEST_SKIP() << "no icon theme with media pictures installed";
    const QImage themed = toolbarStrip();
    qputenv("SONELLE_NO_ICON_THEME", "1");
    const QImage own = toolbarStrip();
    qunsetenv("SONELLE_NO_ICON_THEME");
    for (int i : {0, 1, 2, 8, 11})
        EXPECT_NE(themed.copy(i * kCell, 0, kCell, kCell), own.copy(i * kCell, 0, kCell, kCell)) << i;
    // Cells no theme name covers are ours in both.
    EXPECT_EQ(themed.copy(6 * kCell, 0, kCell, kCell), own.copy(6 * kCell, 0, kCell, kCell));
}

TEST(ToolbarIcons, AppIconHasEverySize)
{
    const QIcon icon = appIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 22, 48, 256}) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 200;
        }
        EXPECT_GT(opaque, size * size / 2) << size;
        EXPECT_LT(opaque, size * size) << size << ": the rounded corners are transparent";
    }
}

}  // namespace
