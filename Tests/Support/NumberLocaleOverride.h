#pragma once
// Sets the locale of byte and number texts for one test and restores the previous one
// afterwards, so a test states its locale instead of depending on the machine's.

#include "Support/ByteFormat.h"
#include "Support/ScopedOverride.h"

namespace plenwick::testkit {

using NumberLocaleOverride =
    ScopedOverride<std::optional<QLocale>, ByteFormat::overrideLocale, ByteFormat::setOverrideLocale>;

} // namespace plenwick::testkit
