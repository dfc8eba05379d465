// What readers are told of the keyboard's moves: not that a control took it as Qt tells them when
// it takes the keyboard from one with nowhere for it to go.
#include "DesignSystem/FocusTelling.h"

#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QObject>
#include <QPushButton>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class FocusTellingTest : public testkit::WidgetTest {};

// A reader is told a control took the keyboard only while it holds it: Qt's word for the control
// it clears as the keyboard goes to nothing (switched off, hidden or deleted with nowhere to go) is
// kept from readers; every other word, and every word while a popup is open, goes on.
TEST_F(FocusTellingTest, ReadersAreToldOfAControlTakingTheKeyboardOnlyWhileItHoldsIt)
{
    QPushButton button(QStringLiteral("Clean"));
    QObject plain;
    struct Case {
        const char* name;
        QAccessible::Event type;
        QObject* object;
        bool holder; // something holds the keyboard
        bool popup;
        bool told;
    };
    const Case cases[] = {
        {"the keyboard cleared from a control", QAccessible::Focus, &button, false, false, false},
        {"a control given the keyboard", QAccessible::Focus, &button, true, false, true},
        {"a menu's item while its popup shows", QAccessible::Focus, &button, false, true, true},
        {"an object that is no widget", QAccessible::Focus, &plain, false, false, true},
        {"a name changed", QAccessible::NameChanged, &button, false, false, true},
    };
    for (const Case& c : cases) {
        QAccessibleEvent event(c.object, c.type);
        EXPECT_EQ(FocusTelling::tellsReaders(event, c.holder ? &button : nullptr, c.popup), c.told) << c.name;
    }
}

} // namespace
} // namespace plenwick
