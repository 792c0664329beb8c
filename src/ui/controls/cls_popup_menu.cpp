/*
 * Builds a QMenu on first use, fills it and one current submenu with actions that carry command
 * numbers, then runs it and returns the chosen number. Submenu calls act on the submenu created
 * last and do nothing before there is one. Deleting the menu resets the object, so the next added
 * item starts a new menu.
 */
#include "ui/controls/cls_popup_menu.h"

#include "ui/controls/control_support.h"

#include <QActionGroup>
#include <QCursor>
#include <QMenu>

namespace sonelle {

clsPopupMenu::clsPopupMenu(QObject* parent) : QObject(parent) {}

clsPopupMenu::~clsPopupMenu()
{
    DeleteMenu();
}

QMenu* clsPopupMenu::ensureMenu()
{
    // The menu gets no parent widget, so this object owns it and DeleteMenu has to free it.
    if (!m_menu) {
        m_menu = new QMenu();
        m_menu->setFont(controlFont(9));
    }
    return m_menu;
}

void clsPopupMenu::addItem(QMenu* menu, const QString& caption, int flags, int command)
{
    // For a separator the caption, the command and the other flags are ignored.
    if (flags & kSeparator) {
        menu->addSeparator();
        return;
    }
    QAction* action = menu->addAction(caption);
    action->setData(command);
    if (flags & kChecked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    if (flags & (kGrayed | kDisabled))
        action->setEnabled(false);
}

void clsPopupMenu::AddMenuItem(const QString& caption, int flags, int command)
{
    addItem(ensureMenu(), caption, flags, command);
}

void clsPopupMenu::CreateSubmenu(const QString& caption)
{
    m_submenu = ensureMenu()->addMenu(caption);
    m_submenu->setFont(m_menu->font());
}

void clsPopupMenu::AddSubmenuItem(const QString& caption, int flags, int command)
{
    if (m_submenu)
        addItem(m_submenu, caption, flags, command);
}

void clsPopupMenu::CheckRadioItem(int first, int last, int marked)
{
    if (!m_submenu)
        return;
    const QList<QAction*> actions = m_submenu->actions();
    auto* group = new QActionGroup(m_submenu);
    // ExclusiveOptional permits no mark at all, so a `marked` outside the range leaves every item
    // in it clear. Positions count separators: for 0 .. 3 with a separator at 2, items 0, 1 and 3
    // join the group.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = std::max(0, first); i <= last && i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (action->isSeparator())
            continue;
        action->setCheckable(true);
        group->addAction(action);
        action->setChecked(i == marked);
    }
}

void clsPopupMenu::SetMenuDefItem(int item, bool byPosition)
{
    if (!m_menu)
        return;
    const QList<QAction*> actions = m_menu->actions();
    QAction* chosen = nullptr;
    if (byPosition) {
        if (item >= 0 && item < actions.size())
            chosen = actions[item];
    } else {
        // Submenu titles are skipped because their unset data would read as command 0. The last
        // match wins.
        for (QAction* action : actions) {
            if (!action->isSeparator() && !action->menu() && action->data().toInt() == item)
                chosen = action;
        }
    }
    if (!chosen)
        return;
    m_menu->setDefaultAction(chosen);
    QFont bold = m_menu->font();
    bold.setBold(true);
    chosen->setFont(bold);
}

int clsPopupMenu::TrackMenu(QWidget* owner, std::optional<QPoint> position)
{
    if (!m_menu || m_menu->isEmpty())
        return 0;
    if (owner)
        owner->activateWindow();
    QAction* chosen = m_menu->exec(position.value_or(QCursor::pos()));
    // A command of 0 would look the same as a dismissed menu.
    return chosen ? chosen->data().toInt() : 0;
}

void clsPopupMenu::DeleteMenu()
{
    delete m_menu.data();
    m_submenu = nullptr;
}

}  // namespace sonelle
