#pragma once
// Sets the interface-language override for one test and restores the previous one afterwards,
// so tests never leak a language into each other.

#include <QString>
#include <optional>

#include "Support/CoreStrings.h"

namespace plenwick::testkit {

class LanguageOverride {
public:
    explicit LanguageOverride(const std::optional<QString>& language) : m_previous(CoreStrings::overrideLanguage())
    {
        CoreStrings::setOverrideLanguage(language);
    }
    ~LanguageOverride() { CoreStrings::setOverrideLanguage(m_previous); }
    LanguageOverride(const LanguageOverride&) = delete;
    LanguageOverride& operator=(const LanguageOverride&) = delete;

private:
    std::optional<QString> m_previous;
};

} // namespace plenwick::testkit
