/*
 * Checks the resize grip from the outside: the pixels it paints, the cursor and accessible
 * interface it offers, and the window size that follows from synthetic mouse events. The painting
 * test builds the expected picture from the dot positions and compares every pixel. The resize
 * test is one sequence on one window, so its later sizes depend on the steps before them.
 */
#include "ui/main/size_grip.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>

#include <set>
#include <utility>

using namespace sonelle;
using sonelle::testing::sendMouse;
using sonelle::testing::ShownWindow;

namespace {

const QColor kFace(0xD4, 0xD0, 0xC8);

}  // namespace

TEST(SizeGrip, DrawsSixRaisedDotsInItsBottomRightCorner)
{
    SizeGrip grip;
    grip.resize(14, 16);
    grip.setPalette(QPalette(kFace));
    const QImage image = grip.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(14, 16));

    // Columns 14 - 11, 14 - 7, 14 - 3 and rows 16 - 11, 16 - 7, 16 - 3: one dot in the
    // first column, two in the second, three in the third.
    const std::pair<int, int> dots[] = {{3, 13}, {7, 9}, {7, 13}, {11, 5}, {11, 9}, {11, 13}};
    std::set<std::pair<int, int>> grey, white;
    for (auto [x, y] : dots) {
        // Each dot is a 2 x 2 grey square with three white pixels along its lower right. The dot
        // at (11, 13) covers columns 11 to 12 and rows 13 to 14; its highlight reaches column 13
        // and row 15, the last ones of the grip.
        grey.insert({{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}});
        white.insert({{x + 2, y + 1}, {x + 1, y + 2}, {x + 2, y + 2}});
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 14; ++x) {
            const QColor expected = grey.count({x, y})    ? QColor(0xB8, 0xB5, 0xA1)
                                    : white.count({x, y}) ? QColor(Qt::white)
                                                          : kFace;
            EXPECT_EQ(image.pixelColor(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

TEST(SizeGrip, OffersTheDiagonalCursorAndANameToAssistiveTechnologies)
{
    SizeGrip grip;
    EXPECT_EQ(grip.cursor().shape(), Qt::SizeFDiagCursor);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&grip);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Grip);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("調整視窗大小"));
}

TEST(SizeGrip, ResizesTheWindowByHandWhenTheWindowManagerCannot)
{
    // The offscreen platform has no window manager to hand the resize to.
    ShownWindow shown({400, 300});
    auto* grip = new SizeGrip(&shown.window);
    // 386 + 14 = 400 and 284 + 16 = 300: flush with the window's bottom right corner.
    grip->setGeometry(386, 284, 14, 16);
    grip->show();

    const QPoint press(7, 8);
    sendMouse(grip, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(grip->followingMouse());
    sendMouse(grip, QEvent::MouseMove, press + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.window.size() == QSize(430, 320); }))
        << shown.window.width() << " x " << shown.window.height();
    // Offsets count from the press and the size the window had then: 400 - 50 by 300 + 10 gives
    // 350 x 310. Adding them to the current 430 x 320 would give 380 x 330.
    sendMouse(grip, QEvent::MouseMove, press + QPoint(-50, 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.window.size() == QSize(350, 310); }));
    sendMouse(grip, QEvent::MouseButtonRelease, press + QPoint(-50, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(grip->followingMouse());

    // Moves without the press, and other buttons, leave the window alone.
    sendMouse(grip, QEvent::MouseMove, press + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
    sendMouse(grip, QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(grip->followingMouse());
    sendMouse(grip, QEvent::MouseMove, press + QPoint(80, 80), Qt::NoButton, Qt::RightButton);
    sendMouse(grip, QEvent::MouseButtonRelease, press + QPoint(80, 80), Qt::RightButton, Qt::NoButton);
    // Lets a resize still waiting in the event loop take effect, so an unwanted one cannot slip
    // past the comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.window.size(), QSize(350, 310));
}
