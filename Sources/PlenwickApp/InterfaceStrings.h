#pragma once
// The interface's own texts: titles, prompts, labels and accessibility names that views are
// given as English keys. They are looked up in the application catalogues
// (CoreStrings::applicationBundle(), built from Resources/InterfaceStrings/) in the interface
// language of this run. That language is fixed at start from the user's choice and, unlike the
// engine's override, changes only when the program starts again; until it is set the system's
// languages decide. Views spell a lookup text(key) (InterfaceText.h), and words made from data
// (class names, headlines, sentences of a finding) engineText(key). Any thread may call; the
// language is written on the main thread.

#include <QString>
#include <optional>

namespace plenwick::InterfaceStrings {

// The text of `key` in the interface language, or the key itself when no application catalogue
// translates it. An empty key is returned at once.
QString localized(const QString& key);
// The same for a sentence whose words follow a number: the form of `key` that `count` takes
// where the catalogue gives it plural forms (see CoreStrings::counted).
QString counted(const QString& key, qint64 count);

// The interface language of this run ("de", "pt-PT"); none means the system's languages.
std::optional<QString> language();
void setLanguage(const std::optional<QString>& language);

// The language the interface's texts are shown in: the application catalogue that answers for
// language(), else for the user's languages; "en" when none fits.
QString shownLanguage();

// The resource folder of the catalogues built into the program, for
// CoreStrings::setApplicationCatalogues.
QString catalogueFolder();

} // namespace plenwick::InterfaceStrings
