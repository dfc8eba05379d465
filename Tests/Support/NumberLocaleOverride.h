#pragma once
// Sets the locale of byte and number texts for one test and restores the previous one
// afterwards, so a test states its locale instead of depending on the machine's.

#include <QLocale>
#include <optional>

#include "Support/ByteFormat.h"

namespace plenwick::testkit {

class NumberLocaleOverride {
public:
    explicit NumberLocaleOverride(const std::optional<QLocale>& locale) : m_previous(ByteFormat::overrideLocale())
    {
        ByteFormat::setOverrideLocale(locale);
    }
    ~NumberLocaleOverride() { ByteFormat::setOverrideLocale(m_previous); }
    NumberLocaleOverride(const NumberLocaleOverride&) = delete;
    NumberLocaleOverride& operator=(const NumberLocaleOverride&) = delete;

private:
    std::optional<QLocale> m_previous;
};

} // namespace plenwick::testkit
