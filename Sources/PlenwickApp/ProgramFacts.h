#pragma once
// What the program knows of itself as an application: its localisations (the interface's own
// catalogues, Resources/InterfaceStrings/), which of them the user prefers, the locale probe
// line, its version and its information list. Linux has no application bundle; these few
// facts stand in for one. Pure functions and build-time values; any thread.

#include "Support/StringBundle.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace plenwick::ProgramFacts {

// The interface's catalogues as built into the program (no registration needed).
StringBundle localisations();

// The languages of this run, most wanted first: the list "-AppleLanguages" gives on the command
// line (`arguments`, the program's name first; an old-style list "(de)", `("pt-PT", en)`), then
// the stored "AppleLanguages", then the system's. A value that is no such list, or the switch as
// the last argument, adds nothing. The command line leads in every mode, as the platform
// reads its arguments domain; what it does to the engine's override is a rule of its own.
QStringList startLanguages(const QStringList& arguments, const QStringList& stored, const QStringList& system);

// The bundle's localisations in the user's order: the stored "AppleLanguages" first, then the
// system's `preferred` languages, each matched to a localisation as the engine's lookup matches
// it (exact code ignoring case, else the first with the same two-letter start), without
// repeats; "en" when nothing fits.
QStringList preferredLocalizations(const StringBundle& bundle, const QStringList& appleLanguages,
                                   const QStringList& preferred);

// The locale probe's answer, without the line feed: the preferred localisations joined by ","
// and, after one space, the bundle's own translation of "__probe__", or "MISSING".
QString probeLine(const StringBundle& bundle, const QStringList& preferredLocalizations);

// The program's version, "0.1".
QString version();

// The program's name on the desktop, "com.plenwick.Plenwick": its installed desktop entry is
// "<id>.desktop", its icon in the icon theme and its software-centre entry carry the same name,
// and so do the window (on Wayland) and the login item's autostart entry, so that the desktop
// ties each of them to the program.
QString desktopId();
// An entry of the information list (the update feed's address and key live there). This build
// declares none.
std::optional<QVariant> infoValue(const QString& key);

} // namespace plenwick::ProgramFacts
