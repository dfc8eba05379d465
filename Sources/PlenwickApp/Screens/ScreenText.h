#pragma once
// The small text helpers the interface shares: an interface text by its English key (with its
// placeholders filled, when given arguments), and a wrapping label. GUI thread only.

#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"
#include "Support/CoreStrings.h"

namespace plenwick::ScreenText {

// The interface text of the English `key`.
inline QString text(const char* key)
{
    return InterfaceStrings::localized(QString::fromUtf8(key));
}

// The interface text of the English `key`, its placeholders filled with `args`.
inline QString text(const char* key, const QList<FormatArg>& args)
{
    return CoreStrings::format(text(key), args);
}

// The interface text of the English `key` in the form `count` takes (a sentence whose words
// follow a number), its placeholders filled with `args`.
inline QString text(const char* key, qint64 count, const QList<FormatArg>& args)
{
    return CoreStrings::format(InterfaceStrings::counted(QString::fromUtf8(key), count), args);
}

// `value` (shown as given) wrapping onto as many lines as it needs.
inline StyledLabel* wrapping(const QString& value, const TextStyle& style, const DynamicColor& colour)
{
    auto* label = new StyledLabel(value, style, colour);
    label->setWraps(true);
    return label;
}

} // namespace plenwick::ScreenText
