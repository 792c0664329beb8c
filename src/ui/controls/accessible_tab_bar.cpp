/*
 * Answers Qt's requests for an accessible interface to a QTabBar with one whose children are the
 * single tabs. The bar's interface creates a tab's interface when an index is first asked for,
 * registers it with QAccessible and remembers its id, so later requests return the same object.
 * Tab interfaces copy neither captions nor state: they read the bar at each call and turn invalid
 * once the bar is gone or has too few tabs. A press is passed to the bar as a change of its
 * current index.
 */
#include "ui/controls/accessible_tab_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTabBar>

namespace sonelle {

namespace {

// A caption as read out: "&&" stands for "&", a single "&" marks the next letter as the
// mnemonic and is dropped.
QString withoutMnemonics(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Stepping past the marker and then copying whatever follows serves both cases: "Save &&
        // &Exit" becomes "Save & Exit". An "&" at the very end has no follower and is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

// One tab of a bar: no object of its own, known by its index.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The index is fixed, so after tabs are moved or removed this object describes whichever tab
    // now has that position.
    AccessibleTab(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action base lies at another address than the object, and a void
        // pointer would not be adjusted for it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QObject* object() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Returning here keeps the lines below from using a bar that is already destroyed.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool current = m_index == m_bar->currentIndex();
        state.selectable = true;
        state.selected = current;
        state.focusable = m_bar->focusPolicy() != Qt::NoFocus;
        // Keyboard focus belongs to the bar as a whole, so it is reported on the current tab.
        state.focused = current && m_bar->hasFocus();
        state.disabled = !m_bar->isEnabled() || !m_bar->isTabEnabled(m_index);
        state.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = m_bar->tabRect(m_index);
        // tabRect() is relative to the bar, while assistive technologies expect screen
        // coordinates.
        return {m_bar->mapToGlobal(tab.topLeft()), tab.size()};
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name) {
            QString name = m_bar->accessibleTabName(m_index);
            return name.isEmpty() ? withoutMnemonics(m_bar->tabText(m_index)) : name;
        }
        if (kind == QAccessible::Description)
            return m_bar->tabToolTip(m_index);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Pressing a tab selects it as a click does; the bar reports the change.
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // setCurrentIndex() would also switch to a disabled tab, so the conditions a click has to
        // meet are tested here.
        if (name == pressAction() && isValid() && m_bar->isEnabled() && m_bar->isTabEnabled(m_index))
            m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Guarded, because a client may still hold this interface when the widget is destroyed.
    QPointer<QTabBar> m_bar;
    int m_index;
};

class AccessibleTabBar : public QAccessibleWidget {
public:
    explicit AccessibleTabBar(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~AccessibleTabBar() override
    {
        // The tabs have no QObject whose end would remove them, so their registrations are dropped
        // by hand.
        for (const QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= bar()->count())
            return nullptr;
        // Entries stay when the bar loses tabs; the range test above hides them, and they are used
        // again if the count grows back.
        if (const auto known = m_tabs.constFind(index); known != m_tabs.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto* tab = new AccessibleTab(bar(), index);
        // Registration hands ownership to QAccessible; only the id is kept here.
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_tabs.constBegin(); it != m_tabs.constEnd(); ++it) {
            // With three tabs left, a remembered interface for index 3 yields -1.
            if (it.value() == id)
                return it.key() < bar()->count() ? it.key() : -1;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const int index = bar()->tabAt(bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }

    mutable QHash<int, QAccessible::Id> m_tabs;  // tab index → registered interface
};

QAccessibleInterface* tabBarFactory(const QString& className, QObject* object)
{
    // Qt tries the class names from the most derived upwards, so a subclass of QTabBar also gets
    // here if no factory claims its own name.
    if (className == QLatin1String("QTabBar") && object && object->isWidgetType())
        return new AccessibleTabBar(static_cast<QTabBar*>(object));
    return nullptr;
}

}  // namespace

void installAccessibleTabBar()
{
    // The static local makes the installation happen once; the comma supplies a value because
    // installFactory() returns nothing.
    static const bool installed = (QAccessible::installFactory(tabBarFactory), true);
    (void)installed;
}

}  // namespace sonelle
