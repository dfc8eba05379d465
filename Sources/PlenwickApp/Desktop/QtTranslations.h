#pragma once
// Qt's own words in the interface's language: the key names of shortcut captions ("Strg+R" in
// German, as QKeySequence::NativeText gives them) and the buttons and labels of Qt's standard
// dialogs. They come from the catalogues Qt installs beside itself (Debian's
// qt6-translations-l10n); a language Qt has no catalogue for keeps Qt's English, and European
// Portuguese is never handed Brazilian words. Where a language's desktops write a key otherwise
// than Qt's catalogue, the desktops' word is shown (Spanish "Ctrl+R", not "Control+R"). One
// language at a time, owned here; GUI thread only, with an application object.

#include <QString>

namespace plenwick::QtTranslations {

// Installs Qt's catalogue for `language` ("de", "pt-PT") in place of the one installed before;
// English, an empty code or a language Qt has no catalogue for installs none. True when one is
// installed.
bool install(const QString& language);

// The folder the catalogues are read from.
QString folder();

} // namespace plenwick::QtTranslations
