#pragma once
// The two small text helpers the screens' views share: an interface text by its English key,
// and a wrapping label. GUI thread only.

#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"

namespace plenwick::ScreenText {

// The interface text of the English `key`.
inline QString text(const char* key)
{
    return InterfaceStrings::localized(QString::fromUtf8(key));
}

// `value` (shown as given) wrapping onto as many lines as it needs.
inline StyledLabel* wrapping(const QString& value, const TextStyle& style, const DynamicColor& colour)
{
    auto* label = new StyledLabel(value, style, colour);
    label->setWraps(true);
    return label;
}

} // namespace plenwick::ScreenText
