/*
 * Exercises the track bar, toolbar, tab strip, splitter, popup menu, notification icon, timer and
 * general control classes on real Qt objects. A control that fills a host widget is given that
 * host with setTargetPictureBox() first and its orientation or border next, and Create() then
 * makes the Qt widget that hwnd() returns. counter() ties a shared count to a signal. Many tests
 * use it the same way: a value set from code must leave the count alone, while a mouse click, a
 * key or an accessible action must raise it.
 */
#include "ui/controls/cls_control.h"
#include "ui/controls/cls_notify_icon.h"
#include "ui/controls/cls_popup_menu.h"
#include "ui/controls/cls_splitter.h"
#include "ui/controls/cls_tab_strip.h"
#include "ui/controls/cls_timer.h"
#include "ui/controls/cls_toolbar.h"
#include "ui/controls/cls_track_bar.h"
#include "ui/controls/image_list.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace sonelle;
using sonelle::testing::drag;
using sonelle::testing::sendMouse;
using sonelle::testing::ShownWindow;

namespace {

// Counts the emissions of a signal without arguments.
template <typename Sender, typename Signal>
std::shared_ptr<int> counter(Sender* sender, Signal signal)
{
    // The count is shared by the caller and the connected lambda, so it stays valid whichever of
    // the two goes first.
    auto count = std::make_shared<int>(0);
    QObject::connect(sender, signal, [count] { ++*count; });
    return count;
}

// --- clsTrackBar -----------------------------------------------------------------------

struct TrackBarFixture : ::testing::Test {
    // The orientation is set before Create(). The counters are connected last, so nothing raised
    // while the slider is being made is counted.
    void create(bool vertical, QSize size = {200, 28})
    {
        host = new QWidget(&shown.window);
        host->setGeometry(10, 10, size.width(), size.height());
        host->show();
        slider.setTargetPictureBox(host);
        slider.setOrientation(vertical);
        ASSERT_TRUE(slider.Create());
        hScrolls = counter(&slider, &clsTrackBar::HScroll);
        vScrolls = counter(&slider, &clsTrackBar::VScroll);
        rightClicks = counter(&slider, &clsTrackBar::RightClick);
    }
    // Asks the style where it puts the thumb, in the slider's own coordinates. The option is
    // filled in by hand from the slider's public values, because QSlider's initStyleOption() is
    // protected.
    QRect handle() const
    {
        QStyleOptionSlider option;
        option.initFrom(slider.hwnd());
        option.orientation = slider.hwnd()->orientation();
        option.minimum = slider.hwnd()->minimum();
        option.maximum = slider.hwnd()->maximum();
        option.sliderPosition = option.sliderValue = slider.hwnd()->value();
        // Follows QSlider's rule: a horizontal slider is upside down when its appearance is
        // inverted, a vertical one when it is not. An inverted vertical slider therefore gives
        // false, which puts the minimum at the top.
        option.upsideDown = slider.hwnd()->invertedAppearance() != (option.orientation == Qt::Vertical);
        option.subControls = QStyle::SC_SliderHandle;
        return slider.hwnd()->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                                       slider.hwnd());
    }

    // Declared before slider and so destroyed after it. The window owns the host, which therefore
    // still exists while the clsTrackBar ends.
    ShownWindow shown;
    QWidget* host = nullptr;
    clsTrackBar slider;
    std::shared_ptr<int> hScrolls, vScrolls, rightClicks;
};

TEST_F(TrackBarFixture, RangeRulesAndQuietValues)
{
    create(false);
    EXPECT_EQ(slider.hwnd()->geometry(), QRect(0, 0, 200, 28));  // fills its host
    slider.setMin(0);  // equal to the stored 0: the range stays 0 .. 100
    EXPECT_EQ(slider.hwnd()->maximum(), 100);
    // Until a page size is set it follows the range: 100 / 5 = 20 here, and 20 / 5 = 4 for -10 to
    // 10 below.
    EXPECT_EQ(slider.hwnd()->pageStep(), 20);

    slider.setMin(-10);
    slider.setMax(10);
    EXPECT_EQ(slider.hwnd()->minimum(), -10);
    EXPECT_EQ(slider.hwnd()->maximum(), 10);
    EXPECT_EQ(slider.hwnd()->pageStep(), 4);  // a fifth of the range
    // Values outside the range are brought to its nearest end: 25 becomes 10, and -25 becomes -10.
    slider.setValue(25);
    EXPECT_EQ(slider.Value(), 10);
    slider.setValue(-25);
    EXPECT_EQ(slider.Value(), -10);
    // A page size set by hand replaces the fifth of the range.
    slider.setPageSize(7);
    EXPECT_EQ(slider.hwnd()->pageStep(), 7);

    slider.setMin(30);  // above Max: Max follows
    // Max was 10, below the new Min of 30, so it moves to 30 + 1. In the other direction a Max of
    // 5 pulls Min down to 5 - 1 = 4. The range thus keeps a length of at least 1.
    EXPECT_EQ(slider.Max(), 31);
    slider.setMax(5);  // below Min: Min follows
    EXPECT_EQ(slider.Min(), 4);
    EXPECT_EQ(slider.hwnd()->minimum(), 4);
    EXPECT_EQ(slider.hwnd()->maximum(), 5);
    // The 50 becomes the maximum, while the 0 leaves Min at 4.
    slider.SetRange(0, 50);
    EXPECT_EQ(slider.Min(), 4);
    EXPECT_EQ(slider.hwnd()->maximum(), 50);
    EXPECT_EQ(*hScrolls, 0);  // nothing set from code raised an event

    // The slider follows its host's size without a further call.
    host->resize(300, 30);
    EXPECT_EQ(slider.hwnd()->size(), QSize(300, 30));

    // This one has neither a host nor a Create() call, so the value has nowhere to go and 0 is
    // read back.
    clsTrackBar missing;
    missing.setValue(5);
    EXPECT_EQ(missing.Value(), 0);
}

TEST_F(TrackBarFixture, VerticalSliderHasItsMinimumAtTheTop)
{
    create(true, {28, 200});
    slider.setMin(-10);
    slider.setMax(10);
    slider.setValue(-10);
    // 100 is the middle of the 200 pixel height: the minimum sits above it and the maximum below.
    EXPECT_LT(handle().center().y(), 100);
    slider.setValue(10);
    EXPECT_GT(handle().center().y(), 100);

    // Up moves the thumb up, towards the minimum, and reports the move.
    slider.hwnd()->setFocus();
    QTest::keyClick(slider.hwnd(), Qt::Key_Home);
    EXPECT_EQ(slider.Value(), -10);
    // The value was 10, so Home is a real move and not a repeat of the minimum.
    EXPECT_GE(*vScrolls, 2);  // the move and its end
    EXPECT_EQ(*hScrolls, 0);
    // Down goes towards the maximum, which is at the bottom, and so adds one: -10 becomes -9.
    QTest::keyClick(slider.hwnd(), Qt::Key_Down);
    EXPECT_EQ(slider.Value(), -9);
}

TEST(TrackBar, AValueSetThroughTheAccessibleValueInterfaceIsAMove)
{
    for (const bool vertical : {false, true}) {
        // Names the orientation in a failure message, as both passes run the same lines.
        SCOPED_TRACE(vertical);
        ShownWindow shown;
        auto* host = new QWidget(&shown.window);
        host->setGeometry(10, 10, vertical ? 28 : 200, vertical ? 200 : 28);
        host->show();
        clsTrackBar slider;
        slider.setTargetPictureBox(host);
        slider.setOrientation(vertical);
        ASSERT_TRUE(slider.Create());
        slider.setMin(-10);
        slider.setMax(10);
        // The orientation decides which of the two signals reports a move.
        auto moves = counter(&slider, vertical ? &clsTrackBar::VScroll : &clsTrackBar::HScroll);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider.hwnd());
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->valueInterface(), nullptr);
        // Unlike setValue(), a change through the accessible interface counts as the user's and
        // must raise the scroll signal.
        accessible->valueInterface()->setCurrentValue(-4);
        EXPECT_EQ(slider.Value(), -4);
        EXPECT_GE(*moves, 1);
        EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), -4);
    }
}

// The share of the groove's length, from the bottom up, drawn in the highlight colour.
double filledFromTheBottom(QSlider* slider, bool fromBottom)
{
    const QImage image = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor highlight = slider->palette().color(QPalette::Highlight);
    // Samples one column of pixels, down the middle of the widget, where the groove of a vertical
    // slider runs.
    const int x = image.width() / 2;
    int filled = 0;
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const int row = fromBottom ? image.height() - 1 - y : y;
        const QColor c = image.pixelColor(x, row);
        ++rows;
        // A pixel counts as filled when its hue is within 20 of the highlight's and it is clearly
        // coloured. Lighter and darker shades pass, while greys, with a saturation of 0, do not.
        if (std::abs(c.hue() - highlight.hue()) < 20 && c.saturation() > 60)
            ++filled;
    }
    // The share is taken over the full height of the picture, margins and thumb included, so even
    // a full groove stays below 1. A picture without rows gives 0.
    return rows ? double(filled) / rows : 0.0;
}

TEST_F(TrackBarFixture, AVerticalSliderFillsFromTheBottomUpToTheThumb)
{
    create(true, {28, 200});
    slider.setMin(-10);
    slider.setMax(10);
    // -8 is 2 of 20 steps from the top, so about nine tenths of the groove lie below the thumb. At
    // 8 about one tenth does. The limits of 0.5 and 0.25 leave room for the thumb and the margins.
    slider.setValue(-8);  // near the top: nearly all of the groove below is filled
    const double high = filledFromTheBottom(slider.hwnd(), true);
    slider.setValue(8);  // near the bottom: little filled
    const double low = filledFromTheBottom(slider.hwnd(), true);
    EXPECT_GT(high, 0.5);
    EXPECT_LT(low, 0.25);
    EXPECT_GT(high, low + 0.4);
}

TEST_F(TrackBarFixture, DraggingReportsEveryMoveAndTheEnd)
{
    create(false);
    const QPoint start = handle().center();
    // Starts on the thumb itself, as a press elsewhere on the groove would be a page step or a
    // jump. x = 190 is close to the right end of the 200 pixels.
    drag(slider.hwnd(), start, QPoint(190, start.y()));
    EXPECT_GT(slider.Value(), 80);
    EXPECT_GE(*hScrolls, 4 + 1);  // one for each step of the drag, one for the release
}

TEST_F(TrackBarFixture, RightClickOnTheSliderAndOnItsHost)
{
    create(false);
    QTest::mousePress(slider.hwnd(), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(slider.hwnd(), Qt::RightButton, {}, QPoint(5, 5));
    // The press and the release together make one RightClick.
    EXPECT_EQ(*rightClicks, 1);
    slider.hwnd()->resize(100, 28);  // leave part of the host bare
    // x = 150 is beyond the slider's 100 pixels, so the host gets the click. It must reach the
    // same signal.
    QTest::mousePress(host, Qt::RightButton, {}, QPoint(150, 5));
    QTest::mouseRelease(host, Qt::RightButton, {}, QPoint(150, 5));
    EXPECT_EQ(*rightClicks, 2);
}

// --- clsToolbar ------------------------------------------------------------------------

TEST(Toolbar, NumbersButtonsWithSeparatorsAndHiddenButtonsTakeNoRoom)
{
    ShownWindow shown;
    auto* host = new QWidget(&shown.window);
    host->setGeometry(0, 0, 300, 28);
    host->show();
    clsToolbar toolbar;
    toolbar.setTargetPictureBox(host);
    ASSERT_TRUE(toolbar.Create(22));
    // Two pictures of 22 by 22 side by side. The red pixel at x = 30 falls in the second one, at
    // 30 - 22 = 8.
    QImage strip(44, 22, QImage::Format_RGB32);
    strip.fill(Qt::white);
    strip.setPixel(30, 10, qRgb(200, 0, 0));
    // White is the mask colour: pixels of that colour become transparent in the list.
    toolbar.AddBitmap(strip, Qt::white);
    ASSERT_EQ(toolbar.imageList()->count(), 2);
    EXPECT_EQ(toolbar.imageList()->image(1).toImage().pixelColor(8, 10), QColor(200, 0, 0));
    EXPECT_EQ(toolbar.imageList()->image(1).toImage().pixelColor(0, 0).alpha(), 0);  // mask colour

    EXPECT_EQ(toolbar.AddButton(QStringLiteral("播放"), 0), 1);
    // AddButton() returns the new button's number, counted from 1. A separator takes a number too,
    // so the next button is 3, and clicks report that same number.
    EXPECT_EQ(toolbar.AddButton({}, -1, clsToolbar::kSeparator), 2);
    EXPECT_EQ(toolbar.AddButton(QStringLiteral("暫停"), 1), 3);
    EXPECT_EQ(toolbar.AddButton({}, 0), 4);
    EXPECT_EQ(toolbar.AddButton(QStringLiteral("下一首"), 1), 5);
    QCoreApplication::processEvents();

    std::vector<int> clicks;
    QObject::connect(&toolbar, &clsToolbar::ButtonClick, [&](int button) { clicks.push_back(button); });
    QTest::mouseClick(toolbar.buttonWidget(3), Qt::LeftButton);
    EXPECT_EQ(clicks, std::vector<int>{3});
    EXPECT_EQ(toolbar.buttonWidget(3)->toolTip(), "暫停");
    // Button 4 was added without a text and so has no tip.
    EXPECT_TRUE(toolbar.buttonWidget(4)->toolTip().isEmpty());

    // Both places are noted before button 4 is hidden, to show that 5 moves into its place and
    // later returns.
    const int x4 = toolbar.buttonWidget(4)->x();
    const int x5 = toolbar.buttonWidget(5)->x();
    toolbar.setVisible(4, false);
    // Lays the buttons out now; otherwise the new places would wait for the event loop.
    toolbar.hwnd()->layout()->activate();
    EXPECT_FALSE(toolbar.Visible(4));
    EXPECT_EQ(toolbar.buttonWidget(5)->x(), x4);
    toolbar.setVisible(4, true);
    toolbar.hwnd()->layout()->activate();
    EXPECT_EQ(toolbar.buttonWidget(5)->x(), x5);

    toolbar.setEnabled(5, false);
    EXPECT_FALSE(toolbar.Enabled(5));
    toolbar.setButtonImage(5, 0);
    EXPECT_EQ(toolbar.ButtonImage(5), 0);
    // There is no button 9, and the answer is -1 instead of a picture number.
    EXPECT_EQ(toolbar.ButtonImage(9), -1);

    host->resize(320, 30);
    EXPECT_EQ(toolbar.hwnd()->size(), QSize(320, 30));
}

// --- clsTabStrip -----------------------------------------------------------------------

TEST(TabStrip, SelectedItemCountsFromOneAndOnlyTheUserRaisesClick)
{
    ShownWindow shown;
    auto* host = new QWidget(&shown.window);
    host->setGeometry(0, 0, 300, 24);
    host->show();
    clsTabStrip tabs;
    tabs.setTargetPictureBox(host);
    ASSERT_TRUE(tabs.Create());
    auto clicks = counter(&tabs, &clsTabStrip::Click);
    auto rightClicks = counter(&tabs, &clsTabStrip::RightClick);
    tabs.TabsAdd(0, QStringLiteral("音樂清單"));
    tabs.TabsAdd(1, QStringLiteral("目錄播放"));
    // TabsAdd() and TabText() take positions from 0, SelectedItem() counts from 1. The first tab
    // added is selected without a call for it.
    EXPECT_EQ(tabs.SelectedItem(), 1);
    tabs.setSelectedItem(2);
    EXPECT_EQ(tabs.SelectedItem(), 2);
    EXPECT_EQ(*clicks, 0);

    QTest::mouseClick(tabs.hwnd(), Qt::LeftButton, {}, tabs.hwnd()->tabRect(0).center());
    // tabRect(0) belongs to the tab that SelectedItem() calls 1.
    EXPECT_EQ(tabs.SelectedItem(), 1);
    EXPECT_EQ(*clicks, 1);
    QTest::mouseClick(tabs.hwnd(), Qt::RightButton, {}, tabs.hwnd()->tabRect(1).center());
    // A right click has a signal of its own and does not add to clicks, which stands at 2 only
    // after the press action below.
    EXPECT_EQ(*rightClicks, 1);
    tabs.TabText(0, QStringLiteral("我的最愛"));
    EXPECT_EQ(tabs.hwnd()->tabText(0), "我的最愛");

    // Through the accessible interface: each tab says whether it is the selected one,
    // and pressing it is a click.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs.hwnd());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    ASSERT_EQ(bar->childCount(), 2);
    QAccessibleInterface* first = bar->child(0);
    QAccessibleInterface* second = bar->child(1);
    EXPECT_EQ(first->role(), QAccessible::PageTab);
    EXPECT_EQ(second->text(QAccessible::Name), "目錄播放");
    EXPECT_EQ(bar->indexOfChild(second), 1);
    // Compares the pointers: asking again must not make a second interface for the same tab.
    EXPECT_EQ(bar->child(1), second);  // the same interface each time
    EXPECT_TRUE(first->state().selectable);
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(second->state().selected);

    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs.SelectedItem(), 2);
    // The press action went the way of a mouse click, so the count goes from 1 to 2.
    EXPECT_EQ(*clicks, 2);
    EXPECT_TRUE(second->state().selected);
    EXPECT_FALSE(first->state().selected);
    tabs.setSelectedItem(1);  // from code: no event, the state follows
    EXPECT_EQ(*clicks, 2);
    EXPECT_TRUE(first->state().selected);
    // Captions are read as shown: "&&" is one "&", a single "&" marks a mnemonic.
    tabs.TabText(1, QStringLiteral("R&&B && &Jazz"));
    EXPECT_EQ(second->text(QAccessible::Name), "R&B & Jazz");
}

TEST(TabStrip, HeaderHeightHoldsTheTabText)
{
    ShownWindow shown;
    auto* host = new QWidget(&shown.window);
    host->setGeometry(0, 0, 300, 200);
    host->show();
    clsTabStrip tabs;
    // Before Create() there is no tab bar to measure, and the height is 0.
    EXPECT_EQ(tabs.headerHeight(), 0);
    tabs.setTargetPictureBox(host);
    ASSERT_TRUE(tabs.Create());
    tabs.TabsAdd(0, QStringLiteral("音樂清單"));
    const QRect tab = tabs.hwnd()->tabRect(0);
    // QRect::bottom() is the last line inside the rectangle, so the height needed down to there is
    // one more.
    EXPECT_GE(tabs.headerHeight(), tab.bottom() + 1);
    // The laid-out line of the label (its Han face included) fits inside the tab.
    EXPECT_GE(tab.height(), QFontMetrics(tabs.hwnd()->font()).boundingRect(QStringLiteral("音樂清單")).height());
}

// --- clsSplitter -----------------------------------------------------------------------

struct SplitterFixture : ::testing::Test {
    SplitterFixture()
    {
        container = new QWidget(&shown.window);
        container->setGeometry(0, 0, 600, 200);
        left = new QWidget(container);
        right = new QWidget(container);
        bar = new QWidget(container);
        container->show();
        // Max is set before SetControls(), which already applies it to the starting position.
        splitter.setMax(450);
        ends = counter(&splitter, &clsSplitter::DragEnd);
    }
    // Drags the bar by dx pixels: the pointer stays on the spot of the bar it pressed.
    void dragBar(int dx)
    {
        // x = 2 is inside the bar, which is 4 pixels wide.
        sendMouse(bar, QEvent::MouseButtonPress, {2, 50}, Qt::LeftButton, Qt::LeftButton);
        // A move event carries no button of its own; the last argument says that the left one is
        // held down.
        sendMouse(bar, QEvent::MouseMove, {2 + dx, 50}, Qt::NoButton, Qt::LeftButton);
        // leftBefore must hold the left pane's present width, so a test sets it before each call.
        EXPECT_EQ(left->width(), leftBefore);  // only the bar moves while dragging
        sendMouse(bar, QEvent::MouseButtonRelease, {2 + dx, 50}, Qt::LeftButton, Qt::NoButton);
    }

    ShownWindow shown{{700, 300}};
    // The four widgets are owned through the window, so these pointers need no delete. The
    // splitter, declared later than shown, ends before they do.
    QWidget* container;
    QWidget* left;
    QWidget* right;
    QWidget* bar;
    clsSplitter splitter;
    std::shared_ptr<int> ends;
    int leftBefore = 0;
};

TEST_F(SplitterFixture, PlacesThePanesAndStopsTheDragAtItsLimits)
{
    ASSERT_TRUE(splitter.SetControls(container, left, right, bar, 500));
    EXPECT_EQ(left->geometry(), QRect(0, 0, 450, 200));  // the start is limited by Max
    // The bar is 4 pixels wide and starts where the left pane ends. The right pane takes the rest:
    // 600 - 450 - 4 = 146.
    EXPECT_EQ(bar->geometry(), QRect(450, 0, 4, 200));
    EXPECT_EQ(right->geometry(), QRect(454, 0, 146, 200));

    leftBefore = 450;
    dragBar(100);  // past the right limit: container width - Max
    // The limit is 600 - 450 = 150. The bar starts at 450, already beyond it, so a drag to the
    // right still brings it back to 150.
    EXPECT_EQ(bar->x(), 150);
    EXPECT_EQ(left->width(), 150);
    EXPECT_EQ(right->geometry(), QRect(154, 0, 446, 200));
    EXPECT_EQ(*ends, 1);

    leftBefore = 150;
    // The pointer ends far to the left of the container, and the bar stops at 0 with the left pane
    // closed.
    dragBar(-400);  // past 0
    EXPECT_EQ(bar->x(), 0);
    EXPECT_EQ(left->width(), 0);

    leftBefore = 0;
    dragBar(60);  // the bar's left goes where the pointer is: 2 + 60 pixels into it
    EXPECT_EQ(left->width(), 62);
    // One DragEnd for each of the three drags, including those that were stopped at a limit.
    EXPECT_EQ(*ends, 3);

    // Resizing the container keeps the left pane's share.
    container->resize(1200, 300);
    // The share is 62 of 600, so 1200 pixels give 124. The bar keeps its 4 pixels and the right
    // pane gets 1200 - 128 = 1072. The heights follow the container.
    EXPECT_EQ(left->geometry(), QRect(0, 0, 124, 300));
    EXPECT_EQ(bar->geometry(), QRect(124, 0, 4, 300));
    EXPECT_EQ(right->geometry(), QRect(128, 0, 1072, 300));
}

// --- clsPopupMenu ----------------------------------------------------------------------

// Presses keys in the menu once it is open.
void pressInMenu(std::vector<Qt::Key> keys)
{
    // TrackMenu() returns only when the menu has closed, so the keys have to be arranged
    // beforehand; the timer fires while the menu is open. The keys are captured by copy because
    // this function has returned by then.
    QTimer::singleShot(50, [keys] {
        for (Qt::Key key : keys) {
            // Looked up anew for each key, as a key may open or close a popup.
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            QTest::keyClick(popup, key);
        }
    });
}

TEST(PopupMenu, TrackMenuReturnsTheChosenCommandOrZero)
{
    ShownWindow shown;
    clsPopupMenu menu;
    menu.AddMenuItem(QStringLiteral("多媒體資訊"), clsPopupMenu::kString, 11);
    menu.AddMenuItem({}, clsPopupMenu::kSeparator, 0);
    menu.AddMenuItem(QStringLiteral("開啟音樂檔目錄"), clsPopupMenu::kChecked, 12);
    // The 0 is the item's position in the menu; its command is 11.
    menu.SetMenuDefItem(0, true);
    EXPECT_EQ(menu.menu()->defaultAction(), menu.menu()->actions().at(0));
    EXPECT_TRUE(menu.menu()->actions().at(0)->font().bold());
    EXPECT_TRUE(menu.menu()->actions().at(2)->isChecked());

    // Puts the pointer at a known spot inside the window before the menus open.
    QCursor::setPos(shown.window.mapToGlobal(QPoint(20, 20)));
    pressInMenu({Qt::Key_Escape});
    // Escape closes the menu without a choice, which is reported as command 0.
    EXPECT_EQ(menu.TrackMenu(&shown.window), 0);

    // The first Down marks the first item, and the second skips the separator to the checked item,
    // whose command is 12.
    pressInMenu({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(menu.TrackMenu(&shown.window), 12);

    // A click outside the menu dismisses it.
    QTimer::singleShot(50, [] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // The position is relative to the popup, so -20, -20 lies above and to the left of it.
        sendMouse(popup, QEvent::MouseButtonPress, {-20, -20}, Qt::LeftButton, Qt::LeftButton);
    });
    EXPECT_EQ(menu.TrackMenu(&shown.window), 0);
}

TEST(PopupMenu, SubmenuRadioMarks)
{
    clsPopupMenu menu;
    menu.CreateSubmenu(QStringLiteral("設定音量"));
    // The steps 0 to 10 take positions 0 to 10 and commands 1 to 11. The separator is at position
    // 11, and the item after it at 12.
    for (int step = 0; step <= 10; ++step)
        menu.AddSubmenuItem(QStringLiteral("%1 %").arg(step * 10), clsPopupMenu::kString, step + 1);
    menu.AddSubmenuItem({}, clsPopupMenu::kSeparator, 0);
    menu.AddSubmenuItem(QStringLiteral("靜音"), clsPopupMenu::kString, 12);
    // The first two arguments are the ends of the radio group and the third is the item to mark,
    // all as positions: 4 is "40 %".
    menu.CheckRadioItem(0, 10, 4);
    menu.AddMenuItem(QStringLiteral("停止"), clsPopupMenu::kGrayed, 13);
    const QList<QAction*> items = menu.menu()->actions().at(0)->menu()->actions();
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(items[i]->isChecked(), i == 4) << i;
    ASSERT_NE(items[4]->actionGroup(), nullptr);
    EXPECT_TRUE(items[4]->actionGroup()->isExclusive());
    // Position 12 is outside the group and stays unmarked.
    EXPECT_FALSE(items[12]->isChecked());
    EXPECT_FALSE(menu.menu()->actions().at(1)->isEnabled());
    menu.DeleteMenu();
    // After DeleteMenu() there is no QMenu left, and TrackMenu() returns 0 at once instead of
    // waiting for a choice.
    EXPECT_EQ(menu.menu(), nullptr);
    EXPECT_EQ(menu.TrackMenu(), 0);
}

// --- clsNotifyIcon ---------------------------------------------------------------------

TEST(NotifyIcon, TipIsCutAndButtonsRaiseTheirEvents)
{
    QWidget form;
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    form.setWindowIcon(QIcon(picture));
    clsNotifyIcon icon;
    icon.IconInit(&form);
    // 130 characters go in and 127 are kept, both in the class and in the tray icon.
    icon.IconTip(QString(130, u'歌'));
    EXPECT_EQ(icon.tip().size(), 127);
    EXPECT_EQ(icon.trayIcon()->toolTip().size(), 127);
    EXPECT_FALSE(icon.isShown());
    icon.IconAdd();
    EXPECT_TRUE(icon.isShown());

    auto right = counter(&icon, &clsNotifyIcon::RButtonDown);
    auto left = counter(&icon, &clsNotifyIcon::LButtonDown);
    // The test emits the tray icon's signal itself, so no click on a real tray is needed. Context
    // stands for the right button and Trigger for the left.
    emit icon.trayIcon()->activated(QSystemTrayIcon::Context);
    emit icon.trayIcon()->activated(QSystemTrayIcon::Trigger);
    emit icon.trayIcon()->activated(QSystemTrayIcon::Trigger);
    // Nothing runs inside the icon's own click handling; the events follow from the loop.
    EXPECT_EQ(*right, 0);
    EXPECT_EQ(*left, 0);
    // Delivers the events that were held back. The two Triggers are not merged, so left reaches 2.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(*right, 1);
    EXPECT_EQ(*left, 2);
    icon.IconDelete();
    EXPECT_FALSE(icon.isShown());
}

TEST(NotifyIcon, AHandlerMayRemoveAndEndTheIcon)
{
    QWidget form;
    // Held by a pointer so that the test can end the icon while a click is still waiting.
    auto icon = std::make_unique<clsNotifyIcon>();
    icon->IconInit(&form);
    icon->IconAdd();
    int clicks = 0;
    QObject::connect(icon.get(), &clsNotifyIcon::LButtonDown, [&] {
        ++clicks;
        // The handler removes the icon from inside the icon's own event, which must leave the
        // object usable.
        icon->IconDelete();
    });
    emit icon->trayIcon()->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(icon->isShown());
    // A click reported just before the icon ends is dropped with it.
    emit icon->trayIcon()->activated(QSystemTrayIcon::Trigger);
    // The click is still queued when the object goes. Sending the posted events afterwards must
    // not reach the handler, whose count stays at 1.
    icon.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(clicks, 1);
}

// --- clsTimer --------------------------------------------------------------------------

TEST(Timer, IntervalAndEnabledRules)
{
    clsTimer timer;
    timer.setEnabled(false);
    // An interval alone does not start a disabled timer.
    timer.setInterval(1000);
    EXPECT_FALSE(timer.isRunning());
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isRunning());
    timer.setInterval(-5);  // ignored
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_TRUE(timer.isRunning());
    // Zero stops the timer, whereas the negative value above was ignored and left it running at
    // 1000.
    timer.setInterval(0);
    EXPECT_FALSE(timer.isRunning());
    timer.setEnabled(true);  // no interval: stays stopped
    EXPECT_FALSE(timer.isRunning());
}

TEST(Timer, TicksCarryTheSecondsSinceTheFirstTick)
{
    clsTimer timer;
    std::vector<double> ticks;
    QElapsedTimer sinceFirst;  // the test's own clock, started at the first tick
    std::vector<double> measured;
    QObject::connect(&timer, &clsTimer::Timer, [&](double seconds) {
        // The clock starts inside the first tick, so both clocks begin at the same moment and can
        // be compared later.
        if (!sinceFirst.isValid())
            sinceFirst.start();
        ticks.push_back(seconds);
        measured.push_back(double(sinceFirst.elapsed()) / 1000.0);
    });
    timer.setInterval(20);
    // Runs the event loop until three ticks have come, or fails after five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
    // The first tick is the zero point and carries exactly 0.0, not the time since the timer was
    // started.
    EXPECT_EQ(ticks[0], 0.0);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_GE(ticks[i], ticks[i - 1]);
        // Both clocks are read within the same tick; 30 ms leaves room for a loaded
        // machine (bench_wait_timing measures the real skew).
        EXPECT_NEAR(ticks[i], measured[i], 0.03);
    }
    EXPECT_GT(ticks[2], 0.0);

    timer.setInterval(20);  // a new interval starts counting again
    // No events run between the new interval and this line, so ticks[before] is the first tick
    // after the restart.
    const size_t before = ticks.size();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() > before, 5000);
    EXPECT_EQ(ticks[before], 0.0);
}

// --- clsControl ------------------------------------------------------------------------

struct ControlFixture : ::testing::Test {
    // Each call places its host 30 pixels lower than the last, so the controls do not cover each
    // other: the third is at y = 10 + 30 * 2 = 70.
    clsControl& make(int kind, int border = 2)
    {
        auto* host = new QWidget(&shown.window);
        host->setGeometry(10, 10 + 30 * int(controls.size()), 150, 26);
        host->show();
        // The vector holds pointers, so the reference returned here stays valid when later calls
        // make the vector grow.
        auto& control = *controls.emplace_back(std::make_unique<clsControl>());
        control.setTargetPictureBox(host);
        control.setBorderStyle(border);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function has to return a reference.
        EXPECT_TRUE(control.Create(kind));
        return control;
    }

    ShownWindow shown;
    // Declared after shown, so the controls end before the window and the hosts it owns.
    std::vector<std::unique_ptr<clsControl>> controls;
};

TEST_F(ControlFixture, EditBoxRaisesClickOnFocusAndTypingButNotOnCode)
{
    auto& other = make(clsControl::kButton);
    auto& edit = make(clsControl::kEdit);
    shown.window.activateWindow();
    // Focus signals come only in an active window, so the test waits for that before it counts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.window));
    // Takes the focus away from the edit box, so that giving it back later is a real change.
    other.hwnd()->setFocus();
    auto clicks = counter(&edit, &clsControl::Click);

    edit.setText(QStringLiteral("從程式設定"));
    EXPECT_EQ(*clicks, 0);
    edit.hwnd()->setFocus();
    EXPECT_EQ(*clicks, 1);
    QTest::keyClicks(edit.hwnd(), QStringLiteral("ab"));
    // One Click for the focus and one for each of the two letters make 3. Losing the focus below
    // adds the fourth.
    EXPECT_EQ(*clicks, 3);
    other.hwnd()->setFocus();
    EXPECT_EQ(*clicks, 4);
    EXPECT_EQ(edit.text(), "從程式設定ab");
}

TEST_F(ControlFixture, ButtonsCheckBoxesAndLabelsRaiseClick)
{
    auto& check = make(clsControl::kCheckBox);
    auto& label = make(clsControl::kLabel);
    auto checkClicks = counter(&check, &clsControl::Click);
    auto labelClicks = counter(&label, &clsControl::Click);
    // Checked from code without an event; the mouse click that follows therefore unchecks the box.
    check.setChecked(true);
    EXPECT_EQ(*checkClicks, 0);
    // 8, 13 is near the left edge and halfway down the 26 pixel host, on the box itself.
    QTest::mouseClick(check.hwnd(), Qt::LeftButton, {}, QPoint(8, 13));
    EXPECT_EQ(*checkClicks, 1);
    EXPECT_FALSE(check.Checked());
    label.setText(QStringLiteral("標籤"));
    QTest::mouseClick(label.hwnd(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(*labelClicks, 1);
}

TEST_F(ControlFixture, CheckBoxesAndRadioButtonsActTheSameClickedKeyedOrThroughTheirAction)
{
    for (const int kind : {int(clsControl::kCheckBox), int(clsControl::kRadioButton)}) {
        SCOPED_TRACE(kind);
        auto& box = make(kind);
        box.setText(QStringLiteral("選擇"));
        auto clicks = counter(&box, &clsControl::Click);
        box.setChecked(true);
        box.setChecked(false);
        EXPECT_EQ(*clicks, 0);  // from code: no event

        QTest::mouseClick(box.hwnd(), Qt::LeftButton, {}, QPoint(8, 13));
        EXPECT_EQ(*clicks, 1);
        EXPECT_TRUE(box.Checked());
        box.hwnd()->setFocus();
        QTest::keyClick(box.hwnd(), Qt::Key_Space);
        // The second press clears the mark again. This holds for the radio button too, as it is
        // alone in its host and has no other button to give the mark to.
        EXPECT_EQ(*clicks, 2);
        EXPECT_FALSE(box.Checked());
        // What a screen reader does: the toggle action, no click at all.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box.hwnd());
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // The action raises Click once, as the mouse and the key did.
        EXPECT_EQ(*clicks, 3);
        EXPECT_TRUE(box.Checked());
    }
}

TEST_F(ControlFixture, PushButtonsArePressedThroughTheirActionAndNeverByAnImplicitEnter)
{
    // Uses a QDialog in place of the fixture's window, because it is a dialog that passes Enter
    // from a field on to a default button. It is declared first and so outlives both controls.
    QDialog dialog;
    auto* host = new QWidget(&dialog);
    host->setGeometry(10, 10, 80, 26);
    auto* fieldHost = new QWidget(&dialog);
    fieldHost->setGeometry(10, 40, 80, 26);
    clsControl button;
    button.setTargetPictureBox(host);
    ASSERT_TRUE(button.Create(clsControl::kButton));
    clsControl field;
    field.setTargetPictureBox(fieldHost);
    ASSERT_TRUE(field.Create(clsControl::kEdit));
    dialog.show();
    auto clicks = counter(&button, &clsControl::Click);

    auto* push = qobject_cast<QPushButton*>(button.hwnd());
    ASSERT_NE(push, nullptr);
    // A QPushButton inside a dialog is auto-default unless told otherwise, and Enter in the field
    // would then press it.
    EXPECT_FALSE(push->autoDefault());
    EXPECT_FALSE(push->isDefault());
    field.hwnd()->setFocus();
    QTest::keyClick(field.hwnd(), Qt::Key_Return);
    QTest::keyClick(field.hwnd(), Qt::Key_Enter);
    EXPECT_EQ(*clicks, 0);
    // Enter must not have closed the dialog either.
    EXPECT_TRUE(dialog.isVisible());

    QAccessible::queryAccessibleInterface(push)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // The press action of a QPushButton is animated and the click comes a moment later, so the
    // count is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(*clicks, 1, 5000);
}

TEST_F(ControlFixture, ListKindsAddItemsAndRaiseClickOnlyForTheUser)
{
    auto& combo = make(clsControl::kComboList, 3);
    // A border of 3 was asked for, and 2 is what the combo box takes.
    EXPECT_EQ(combo.effectiveBorder(), 2);  // combo boxes know only the static edge
    auto clicks = counter(&combo, &clsControl::Click);
    auto dropDowns = counter(&combo, &clsControl::DropDown);
    EXPECT_EQ(combo.AddItem(QStringLiteral("乙")), 0);
    // Inserted at position 0, which pushes the first item to 1. The next call uses -1 to append,
    // giving 2, and any lower position such as -2 is refused with -1.
    EXPECT_EQ(combo.AddItem(QStringLiteral("甲"), 0, 77), 0);
    EXPECT_EQ(combo.AddItem(QStringLiteral("丙"), -1), 2);
    EXPECT_EQ(combo.AddItem(QStringLiteral("錯"), -2), -1);
    // The refused item leaves NewIndex() at the last one that was really added.
    EXPECT_EQ(combo.NewIndex(), 2);
    EXPECT_EQ(combo.ListCount(), 3);
    EXPECT_EQ(combo.List(0), "甲");
    EXPECT_EQ(combo.List(9), "");
    EXPECT_EQ(combo.ItemData(0), 77);
    // The item that moved from 0 to 1 was added without data and reads 0; the 77 belongs to the
    // new item at 0.
    EXPECT_EQ(combo.ItemData(1), 0);
    combo.setListIndex(1);
    EXPECT_EQ(combo.ListIndex(), 1);
    EXPECT_EQ(*clicks, 0);

    combo.hwnd()->setFocus();
    // From item 1 to item 2 with a key: the same kind of change as setListIndex(), but made by the
    // user and so reported.
    QTest::keyClick(combo.hwnd(), Qt::Key_Down);
    EXPECT_EQ(combo.ListIndex(), 2);
    EXPECT_EQ(*clicks, 1);
    static_cast<QComboBox*>(combo.hwnd())->showPopup();
    EXPECT_EQ(*dropDowns, 1);
    static_cast<QComboBox*>(combo.hwnd())->hidePopup();
    EXPECT_TRUE(combo.RemoveItem(0));
    // Two items are left, so there is no item 5 to remove.
    EXPECT_FALSE(combo.RemoveItem(5));

    auto& sorted = make(clsControl::kListSorted);
    sorted.AddItem(QStringLiteral("b"));
    EXPECT_EQ(sorted.AddItem(QStringLiteral("a")), 0);  // the sorted place
    auto listClicks = counter(&sorted, &clsControl::Click);
    auto doubleClicks = counter(&sorted, &clsControl::DblClick);
    auto* list = static_cast<QListWidget*>(sorted.hwnd());
    // Item 1 is "b", since "a" was sorted in before it. The position is in the viewport's
    // coordinates, where the clicks are sent.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(sorted.ListIndex(), 1);
    EXPECT_EQ(*listClicks, 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(*doubleClicks, 1);
    sorted.setListIndex(-1);
    EXPECT_EQ(sorted.ListIndex(), -1);
    // Still 1: neither the double click on the row already selected nor clearing the selection
    // from code added a Click.
    EXPECT_EQ(*listClicks, 1);

    // A control whose host went first answers with empty values.
    delete sorted.TargetPictureBox();
    // Deleting the host takes the Qt widget with it, while the clsControl object lives on in the
    // fixture and must notice the loss. AddItem() then answers -1, as it does for a refused
    // position.
    EXPECT_EQ(sorted.ListCount(), 0);
    EXPECT_EQ(sorted.AddItem(QStringLiteral("c")), -1);
    EXPECT_EQ(sorted.text(), "");
}

}  // namespace
