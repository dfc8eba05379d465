#pragma once
// How a widget class of the interface reads to assistive technologies in a way of its own: an
// element class that Qt makes for every widget of that class, from the first such widget on.
// GUI thread only.
//
//     SwitchToggle::SwitchToggle(…) { installAccessibleFactory<SwitchToggle, SwitchAccessible>(); … }

#include <QAccessible>

namespace plenwick {

// From the first call on, every `Widget` reads through a new `Interface(widget)`; later calls do
// nothing. Qt asks the factory installed last first, so a class's own element wins over the one
// the design system makes for its base.
template <typename Widget, typename Interface>
void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* widget = qobject_cast<Widget*>(object);
            return widget ? new Interface(widget) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace plenwick
