#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

namespace sonelle {

// Custom-drawn widgets show as a generic pane to assistive technologies unless told what
// they are. installAccessibleRole<W, role>() makes every W (a Q_OBJECT widget class)
// appear with that role; its name comes from setAccessibleName as usual. Call it from
// W's constructor: the factory is installed once per process, on the window thread.
template <typename Widget, QAccessible::Role role>
QAccessibleInterface* accessibleWithRole(const QString& className, QObject* object)
{
    if (className == QLatin1String(Widget::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), role);
    return nullptr;
}

template <typename Widget, QAccessible::Role role>
void installAccessibleRole()
{
    static const bool installed = (QAccessible::installFactory(accessibleWithRole<Widget, role>), true);
    (void)installed;
}

}  // namespace sonelle
