/*
 * Shows a row of tabs over a host widget and reports tab changes and right clicks as signals. The
 * host must be set before Create, which builds the tab bar and hooks both widgets; the hooked
 * events arrive in WndProc. The other calls go straight to the bar and do nothing or return 0
 * while there is none. A quiet flag keeps changes made by code from raising Click.
 */
#include "ui/controls/cls_tab_strip.h"

#include "ui/controls/accessible_tab_bar.h"
#include "ui/controls/control_support.h"

#include <QMouseEvent>
#include <QTabBar>

namespace sonelle {

clsTabStrip::clsTabStrip(QObject* parent) : QObject(parent) {}

clsTabStrip::~clsTabStrip()
{
    // The hook ends before the bar is deleted, so teardown does not call back into WndProc. The
    // pointer is null if the host has already deleted the bar.
    m_hook.Terminate();
    delete m_tabs.data();
}

bool clsTabStrip::Create()
{
    if (!m_host || m_tabs)
        return false;
    installAccessibleTabBar();
    m_tabs = new QTabBar(m_host);
    m_tabs->setFont(controlFont(9));
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    m_tabs->setAttribute(Qt::WA_Hover);  // tabs highlight under the pointer
    fitToHost(m_tabs, m_host);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        if (!m_quiet)
            emit Click();
    });
    m_hook.Subclass(m_host, this);
    m_hook.AddMessage(m_host, QEvent::Resize, GXMSubclass::kAfter);
    m_hook.Subclass(m_tabs, this);
    m_hook.AddMessage(m_tabs, QEvent::MouseButtonPress, GXMSubclass::kBefore);
    m_tabs->show();
    return true;
}

void clsTabStrip::WndProc(bool, bool&, int&, QObject*, QEvent::Type uMsg, QEvent* event, int&)
{
    if (uMsg == QEvent::Resize) {
        fitToHost(m_tabs, m_host);
    } else if (uMsg == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // tabAt gives -1 beside the tabs, so a right click on the empty part of the bar is
        // ignored.
        if (mouse->button() == Qt::RightButton && m_tabs->tabAt(mouse->position().toPoint()) >= 0)
            emit RightClick();
    }
}

void clsTabStrip::TabsAdd(int index, const QString& text)
{
    if (!m_tabs)
        return;
    m_quiet = true;  // the first tab becomes the current one without a click
    m_tabs->insertTab(index, text);
    m_quiet = false;
}

void clsTabStrip::TabText(int index, const QString& text)
{
    if (m_tabs)
        m_tabs->setTabText(index, text);
}

int clsTabStrip::TabCount() const
{
    return m_tabs ? m_tabs->count() : 0;
}

int clsTabStrip::SelectedItem() const
{
    // Qt gives -1 when there are no tabs, which becomes 0 here.
    return m_tabs ? m_tabs->currentIndex() + 1 : 0;
}

int clsTabStrip::headerHeight() const
{
    return m_tabs ? m_tabs->sizeHint().height() : 0;
}

void clsTabStrip::setSelectedItem(int item)
{
    if (!m_tabs || item < 1 || item > m_tabs->count())
        return;
    m_quiet = true;
    m_tabs->setCurrentIndex(item - 1);
    m_quiet = false;
}

}  // namespace sonelle
