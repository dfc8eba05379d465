#pragma once
// Sets the interface-language override for one test and restores the previous one afterwards.

#include "Support/CoreStrings.h"
#include "Support/ScopedOverride.h"

namespace plenwick::testkit {

using LanguageOverride =
    ScopedOverride<std::optional<QString>, CoreStrings::overrideLanguage, CoreStrings::setOverrideLanguage>;

} // namespace plenwick::testkit
