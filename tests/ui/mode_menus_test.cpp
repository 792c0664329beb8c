/*
 * Checks the play mode menu and the open menu in two ways: built without being shown, to compare
 * texts, ids, check marks and default item, and run for real, to compare the returned id. A run
 * blocks until its menu closes, so answerMenu has to be called before it; its timer then fires
 * inside the menu's own loop and presses the keys. The play mode runs also compare the player's
 * mode with the stored one.
 */
#include "menu_input.h"
#include "ui/controls/cls_popup_menu.h"
#include "ui/main/mode_menus.h"
#include "ui_player.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QPushButton>

using namespace sonelle;
using sonelle::testing::answerMenu;
using sonelle::testing::menuTexts;
using sonelle::testing::ShownWindow;
using sonelle::testing::UiPlayer;

namespace {

engine::PlayerSettings withLoopIndex(int loopIndex)
{
    engine::PlayerSettings settings;
    settings.LoopIndex = loopIndex;
    return settings;
}

// A window with a toolbar-like button the menus drop from.
struct AnchoredWindow {
    AnchoredWindow()
    {
        button.setGeometry(40, 10, 22, 22);
    }
    ShownWindow shown;
    // Declared after the window because it takes it as parent; being destroyed first, it has
    // already left the parent when the window goes.
    QPushButton button{QStringLiteral("▾"), &shown.window};
};

class PlayModeMenu : public ::testing::TestWithParam<int> {};

TEST_P(PlayModeMenu, ChecksAndBoldsTheCurrentMode)
{
    const int loopIndex = GetParam();
    clsPopupMenu menu;
    buildPlayModeMenu(menu, loopIndex);
    EXPECT_EQ(menuTexts(menu.menu()), QStringList({"關閉循環", "單曲播放", "循環播放↑", "循環播放↓", "隨機播放"}));
    const QList<QAction*> items = menu.menu()->actions();
    // Ids count from 1 and rows from 0, so mode 4 marks row 3.
    for (int i = 0; i < items.size(); ++i) {
        const int id = i + 1;
        EXPECT_EQ(items[i]->data().toInt(), id);
        EXPECT_EQ(items[i]->isChecked(), id == loopIndex) << id;
        EXPECT_EQ(items[i]->font().bold(), id == loopIndex) << id;
    }
    EXPECT_EQ(menu.menu()->defaultAction(), loopIndex >= 1 && loopIndex <= 5 ? items[loopIndex - 1] : nullptr);
}

// 0 and 6 lie just outside the five modes: no item may be checked or bold, and there is no default
// action.
INSTANTIATE_TEST_SUITE_P(LoopIndex, PlayModeMenu, ::testing::Values(1, 2, 3, 4, 5, 0, 6));

TEST(PlayModeMenuRun, DismissingWritesTheUnchangedMode)
{
    UiPlayer rig(withLoopIndex(3));
    // Nothing is stored yet, so the 3 found at the end can only come from the dismissed run.
    ASSERT_EQ(rig.storedOnDisk("LoopIndex"), -1);
    AnchoredWindow anchored;
    answerMenu({});
    EXPECT_EQ(runPlayModeMenu(*rig.player, &anchored.button), 0);
    EXPECT_EQ(rig.player->LoopIndex(), 3);
    EXPECT_EQ(rig.storedOnDisk("LoopIndex"), 3);
}

TEST(PlayModeMenuRun, ChoosingSetsAndWritesTheModeUnderTheButton)
{
    UiPlayer rig(withLoopIndex(1));
    AnchoredWindow anchored;
    QPoint shownAt;
    bool checkedFirst = false;
    answerMenu(QStringLiteral("循環播放↓"), [&](QMenu* menu) {
        shownAt = menu->pos();
        checkedFirst = menu->actions().at(0)->isChecked();
    });
    EXPECT_EQ(runPlayModeMenu(*rig.player, &anchored.button), 4);
    EXPECT_TRUE(checkedFirst);
    // The button's lower left corner: at (40, 10) and 22 high, it puts the menu at (40, 32) in the
    // window.
    EXPECT_EQ(shownAt, anchored.button.mapToGlobal(QPoint(0, anchored.button.height())));
    EXPECT_EQ(rig.player->LoopIndex(), 4);
    EXPECT_EQ(rig.storedOnDisk("LoopIndex"), 4);
}

TEST(OpenMenu, ItemsIdsAndDefault)
{
    clsPopupMenu menu;
    buildOpenMenu(menu);
    EXPECT_EQ(menuTexts(menu.menu()),
              QStringList({"加入檔案", "加入資料夾", "加入位址", "加入播放清單", "儲存播放清單", "-", "全部清除"}));
    std::vector<int> ids;
    // A separator is recorded as 0 and uses up no id, so the item after it is 6, not 7.
    for (const QAction* action : menu.menu()->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    EXPECT_EQ(ids, std::vector<int>({1, 2, 3, 4, 5, 0, 6}));
    const QList<QAction*> items = menu.menu()->actions();
    EXPECT_EQ(menu.menu()->defaultAction(), items[0]);
    EXPECT_TRUE(items[0]->font().bold());
    EXPECT_FALSE(items[1]->font().bold());
}

TEST(OpenMenu, ReturnsTheChoiceOrZero)
{
    AnchoredWindow anchored;
    QPoint shownAt;
    answerMenu(QStringLiteral("全部清除"), [&](QMenu* menu) { shownAt = menu->pos(); });
    EXPECT_EQ(runOpenMenu(&anchored.button), int(OpenMenuItem::ClearAll));
    EXPECT_EQ(shownAt, anchored.button.mapToGlobal(QPoint(0, anchored.button.height())));
    answerMenu(QStringLiteral("加入資料夾"));
    EXPECT_EQ(runOpenMenu(&anchored.button), int(OpenMenuItem::AddFolder));
    answerMenu({});
    EXPECT_EQ(runOpenMenu(&anchored.button), 0);
}

TEST(OpenMenu, WithoutAButtonItOpensAtThePointer)
{
    // No button gives no position at all, which differs from a real point such as (0, 0).
    EXPECT_EQ(menuPositionUnder(nullptr), std::nullopt);
    ShownWindow shown;
    QCursor::setPos(shown.window.mapToGlobal(QPoint(30, 30)));
    answerMenu(QStringLiteral("加入檔案"));
    EXPECT_EQ(runOpenMenu(nullptr), int(OpenMenuItem::AddFiles));
}

}  // namespace
