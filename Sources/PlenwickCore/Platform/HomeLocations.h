#pragma once
// Where the developer tools of this system keep what the module tables name by their classic
// home-relative place. A tool that writes "Library/Caches/pip" elsewhere writes "~/.cache/pip"
// here; a module asks for the places of its relative name and gets the mapped place(s) first,
// then the literal one, so the same table serves both layouts.
// Only the three base-folder variables (XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME) are
// followed, and only when their value stays well inside the home folder: the safety guard allows
// deletion in the mapped places, so every base followed widens what it allows. A tool's own
// location variable (CARGO_HOME, PIP_CACHE_DIR, …) is never followed: it often lives only in a
// shell's start-up file a desktop launch never reads.
// An immutable value, copied freely and safe to read from any thread.

#include "Model/ModuleID.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

namespace plenwick {

class HomeLocations {
public:
    // The literal places only (the map turned off).
    static HomeLocations literal(const QString& home);
    // The map, with the bases read from `environment` for `home`.
    static HomeLocations fromEnvironment(const QString& home, const QProcessEnvironment& environment);
    // The map for `home` from the running process's environment.
    static HomeLocations forProcess(const QString& home);

    // The Linux names of user folders the guard's table forbids under their classic names
    // ("Videos" for "Movies"): what holds the user's own files here, whatever the map says.
    static const QStringList& linuxUserFolders();

    // Whether the tools of `id` can keep data on this system at all. On Linux Xcode's and
    // CocoaPods' folders and the other system's crash reports and device logs have no place:
    // lists of what a user may expect to be found leave them out, though a scan still reports
    // them where such folders exist.
    static bool hasPlaceHere(ModuleID id);
    // The modules a list of what Plenwick scans names, in ModuleID order: those with a place
    // here. The scanning panel, the settings' switches and their count and the first-run page
    // all list by this one rule, so they never disagree.
    static QList<ModuleID> modulesWithPlaceHere();
    // The same, with the modules that have no place here but whose folders this home holds
    // (`foundHere`): a scan reports and offers what is in them, so they are listed too.
    static QList<ModuleID> modulesWithPlaceHere(const QSet<ModuleID>& foundHere);

    const QString& home() const { return m_home; }
    bool isMapped() const { return m_mapped; }

    // The absolute places of `relative` in the order they are tried: the mapped place(s), then
    // the literal one; each once. A name the table does not know gives its literal place only,
    // and so does every name when the map is off.
    QStringList places(const QString& relative) const;

    // A copy in which `relative` has `mapped` (absolute places) before its literal place, in
    // place of what the table gives it; for tests of places the table does not map twice. The
    // guard's deletion places are not changed by it.
    HomeLocations withPlaces(const QString& relative, const QStringList& mapped) const;

    // The bases in use (empty when the map is off): the cache, configuration and data folders.
    const QString& cacheBase() const { return m_cache; }
    const QString& configBase() const { return m_config; }
    const QString& dataBase() const { return m_data; }

    // The base variables that were set but not followed: a tool run for a removal must not see
    // them, or it would act somewhere else than where the scan measured.
    const QStringList& rejectedVariables() const { return m_rejected; }

    // Every mapped place of a finding that deletes its folder (literal places left out): the
    // guard allows exactly these, themselves and below.
    QStringList deletionPlaces() const;

private:
    HomeLocations() = default;

    QString m_home;
    bool m_mapped = false;
    QString m_cache;
    QString m_config;
    QString m_data;
    QStringList m_rejected;
    QHash<QString, QStringList> m_extra;
};

} // namespace plenwick
