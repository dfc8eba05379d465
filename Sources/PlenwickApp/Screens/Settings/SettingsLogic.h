#pragma once
// What the settings screen and the first-run page decide without drawing: the texts of each
// section, which project folder may be added, the order of paths, the names of the interface
// languages, the toolchains onboarding names. Pure functions of their arguments (and the
// current interface and engine languages for texts); GUI thread, though nothing here touches a
// widget.

#include "Model/ModuleID.h"
#include "Model/ScanReport.h"
#include "Scanner.h"
#include "Settings/SchedulerCadence.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace plenwick::SettingsLogic {

// --- Scan modules -----------------------------------------------------------------------------
// The size of the module's first result in the report ("0 B" without findings), the engine's
// "not installed" when its tool is not installed, why it was not measured ("tool not running")
// when it found nothing because a place of its could not be covered, none without a report or
// a result. A module switched off (`switchedOff`) that the report holds nothing of was left out
// of the scan rather than not found: none.
std::optional<QString> moduleStatus(const std::optional<ScanReport>& report, ModuleID id, bool switchedOff = false);
// The modules with a switch, in order: those that have a place on this system, and those that
// have none but whose folders this home holds (`foundHere`, Scanner::foundWithoutPlace), which a
// scan reports and offers; the ones the scanning panel lists (on Linux, Xcode and the other
// system's logs and crash reports only where their folders are).
QList<ModuleID> listedModules(const QSet<ModuleID>& foundHere = {});
// How many of the listed modules are on, of how many: "11 of 12 on". A disabled module that is
// not listed counts nowhere.
QString moduleCount(const QSet<ModuleID>& disabled, const QSet<ModuleID>& foundHere = {});

// --- Project folders --------------------------------------------------------------------------
// "~/" and the root, or an absolute root as it is.
QString shownRoot(const QString& root);
// The root a chosen folder adds: its path relative to `home`, when it lies strictly inside the
// home folder, reaches it through no symbolic link below the home folder (its real path is the
// home's real path followed by that relative path, so a home that is itself reached through a
// link still works) and is on the home folder's device. None when refused.
std::optional<QString> acceptedRoot(const QString& chosen, const QString& home);
// `roots` with `root` added, without repeats, sorted ascending.
QStringList addingRoot(const QStringList& roots, const QString& root);
// `roots` without every entry equal to `root`, the rest in their order.
QStringList removingRoot(const QStringList& roots, const QString& root);

// --- Protected paths --------------------------------------------------------------------------
// Ascending by the code points of the composed text; stable.
QStringList sortedPaths(const QStringList& paths);
// `sorted` (in that order) with `path` added where sortedPaths puts it; as it was when it holds it.
QStringList addingPath(const QStringList& sorted, const QString& path);
// The guard's built-in names in that order.
QStringList builtInNames();

// --- Changes ----------------------------------------------------------------------------------
// A change of the settings as the user would name it, for whoever must say it was not saved: a
// setting and what it was set to ("Low disk alerts: On").
QString namedChange(const QString& setting, const QString& value);
// A switch turned on or off ("Scan on a schedule: Off").
QString namedSwitch(const QString& setting, bool on);

// --- Automation -------------------------------------------------------------------------------
// "off", or the cadence's name in lower case.
QString scheduleDetail(bool scheduledScans, SchedulerCadence cadence);

// --- Updates and privacy ----------------------------------------------------------------------
// "Not checked yet", or "Last checked %@" with the abbreviated date and short time.
QString lastUpdateCheckLabel(const std::optional<QDateTime>& lastCheck);
// The feed's host as written, else "the release host".
QString contactedHost(const std::optional<QString>& feedHost);

// --- Language ---------------------------------------------------------------------------------
// The language of `code` named in its own words ("Français"); the code itself when unknown.
QString languageName(const QString& code);
// The closed picker's text: "Same as macOS" for no choice, else the language's name.
QString languageChoiceLabel(const std::optional<QString>& code);

// --- Permissions ------------------------------------------------------------------------------
enum class AccessState { granted, off, sent };
AccessState accessState(bool fullDiskAccess, bool sentToSettings);
// The card's status title and explanation. With access (always on Linux, where the account's
// own rights decide what a scan reads), the folders the last scan could not read are counted
// when there were any.
struct AccessTexts {
    QString title;
    QString explanation;
    bool operator==(const AccessTexts&) const = default;
};
AccessTexts accessTexts(bool granted, qint64 unreadableFolders);
// The places the last scan could not read for lack of rights; 0 without a report.
qint64 unreadableFolders(const std::optional<ScanReport>& report);

// --- Onboarding -------------------------------------------------------------------------------
// The identifiers, in ModuleID order and never `projects`, of which some module of `modules`
// answers present in a context `makeContext` builds for that identifier (one per identifier).
QList<ModuleID> detectToolchains(const Scanner::ModuleList& modules, const std::function<ScanContext()>& makeContext);
// What the page lists: the found identifiers, or when none the first five of ModuleID whose
// tools can keep data on this system.
QList<ModuleID> shownToolchains(const QList<ModuleID>& found);

} // namespace plenwick::SettingsLogic
