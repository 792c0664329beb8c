#pragma once

#include "ui/controls/gx_subclass.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QTabBar>
class QWidget;

namespace sonelle {

// A row of tabs filling its host box. `SelectedItem` counts from 1; setting it raises no
// event. Click comes when the user changes the tab, RightClick on a right click on the
// tabs. UI thread only.
class clsTabStrip : public QObject, private GXISubclass {
    Q_OBJECT
public:
    explicit clsTabStrip(QObject* parent = nullptr);
    ~clsTabStrip() override;

    void setTargetPictureBox(QWidget* host) { m_host = host; }
    QWidget* TargetPictureBox() const { return m_host; }
    bool Create();
    QTabBar* hwnd() const { return m_tabs; }

    // Inserts a tab before the 0-based index (at the end when past it).
    void TabsAdd(int index, const QString& text);
    void TabText(int index, const QString& text);
    int TabCount() const;
    int SelectedItem() const;
    void setSelectedItem(int item);
    // The height the tab headers need for their font and style, in px (0 before Create).
    int headerHeight() const;

signals:
    void Click();
    void RightClick();

private:
    void WndProc(bool bBefore, bool& bHandled, int& lReturn, QObject* hWnd, QEvent::Type uMsg,
                 QEvent* event, int& lParamUser) override;

    QPointer<QWidget> m_host;
    QPointer<QTabBar> m_tabs;
    GXMSubclass m_hook;
    bool m_quiet = false;
};

}  // namespace sonelle
