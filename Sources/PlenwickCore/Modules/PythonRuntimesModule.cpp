/*
 * Reports two kinds of Python installs kept outside projects: shared virtualenvs and pyenv-built
 * versions, both classified review. Either folder existing makes the module present. Virtualenvs
 * are offered one environment at a time so the holding folder stays, while pyenv's versions
 * folders are offered whole. Each row's facts and detail come from the entries listed under its
 * places.
 */
#include "Modules/PythonRuntimesModule.h"

#include "Support/CoreStrings.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"
#include "Sizing/PathIdentities.h"

#include <algorithm>

namespace plenwick {

namespace {
const QString kVirtualenvs = QStringLiteral(".virtualenvs");
const QString kPyenvVersions = QStringLiteral(".pyenv/versions");
} // namespace

bool PythonRuntimesModule::isPresent(const ScanContext& context) const
{
    // Presence checks the exact home-relative paths; the rows themselves look them up with places,
    // which may find more.
    return ScanContext::exists(context.path(kVirtualenvs)) || ScanContext::exists(context.path(kPyenvVersions));
}

ModuleResult PythonRuntimesModule::scan(const ScanContext& context) const
{
    // Neither folder exists: an empty result flagged as not present.
    if (!isPresent(context))
        return ModuleResult(id(), {}, {}, false);

    QList<CleanupItem> items;

    // All places are measured as one total; the row exists only if that measurement succeeds.
    const QStringList virtualenvPlaces = context.places(kVirtualenvs);
    if (const auto measurement = context.measureAll(virtualenvPlaces)) {
        // Only the first place appears in the detail, even when there are several.
        const QString virtualenvs = virtualenvPlaces.first();
        // The environments go, each on its own; the folder that holds them stays (the guard never
        // lets a folder directly in the home folder go, and virtualenvwrapper expects it there).
        QStringList environmentPaths;
        // Each place's children are sorted within that place, and the places keep their own order,
        // so the list is grouped by place. Every child entry counts as an environment.
        for (const QString& place : virtualenvPlaces) {
            QStringList inPlace;
            for (const ScanContext::Entry& entry : context.children(place))
                inPlace.append(entry.url);
            std::sort(inPlace.begin(), inPlace.end());
            environmentPaths += inPlace;
        }
        // Drives both the "Environments" fact and the plural form of the detail.
        const qint64 environments = environmentPaths.size();
        const Explanation explanation(
            PLENWICK_TEXT("Virtual environments kept outside any project, usually by virtualenvwrapper. Plenwick "
                          "cannot tell which project each one belongs to, or whether anything still points at it."),
            PLENWICK_TEXT("Any environment you still use has to be recreated and its packages reinstalled. If you have "
                          "no requirements file for it, working out what was in it is on you."),
            PLENWICK_TEXT("These sit outside every project, so Plenwick cannot tell what still points at them. It "
                          "shows them rather than deciding for you."),
            Regeneration::command(QStringLiteral("mkvirtualenv <name> && pip install -r requirements.txt")),
            {Fact(PLENWICK_TEXT("Environments"), QString::number(environments)),
             Fact(PLENWICK_TEXT("Last used"), context.relativeAge(measurement->newestModified))});
        // The counted format picks the wording for the number, e.g. 3 gives "3 environments ·
        // ~/.virtualenvs".
        items.append(withPathIdentities(CleanupItem(
            QStringLiteral("python.virtualenvs"), id(), PLENWICK_TEXT("Shared virtualenvs"),
            CoreStrings::format(CoreStrings::counted(QStringLiteral("%d environments \u00b7 %@"), environments),
                                {environments, HomePath::display(virtualenvs)}),
            *measurement, Classification::review, explanation, RemovalStrategy::deletePaths(environmentPaths))));
    }

    // Unlike virtualenvs, the deletion list here is these folders themselves, not their children.
    const QStringList versionFolders = context.places(kPyenvVersions);
    if (const auto measurement = context.measureAll(versionFolders)) {
        QStringList versions;
        for (const QString& folder : versionFolders) {
            for (const ScanContext::Entry& entry : context.children(folder)) {
                // The name is everything after the last '/'. A version present in two places is
                // listed once, so the count is of distinct names.
                const QString name = entry.url.mid(entry.url.lastIndexOf(u'/') + 1);
                if (!versions.contains(name))
                    versions.append(name);
            }
        }
        // Plain text order, as the folder names read ("3.10.4" before "3.9.18").
        std::sort(versions.begin(), versions.end());
        // The "Versions" fact counts the distinct names, not the folders that will be deleted.
        const Explanation explanation(
            PLENWICK_TEXT("Complete Python installations, one per version pyenv has built for you."),
            PLENWICK_TEXT("Any project pinned to a removed version stops working until it is installed again, which "
                          "means recompiling Python \u2014 minutes, not seconds."),
            PLENWICK_TEXT("They are complete, re-installable Python builds. They are listed because they are large and "
                          "reproducible, not because anything says they are unused."),
            Regeneration::command(QStringLiteral("pyenv install <version>")),
            {Fact(PLENWICK_TEXT("Versions"), QString::number(versions.size())),
             Fact(PLENWICK_TEXT("Last used"), context.relativeAge(measurement->newestModified))});
        // The detail is the sorted names joined by commas, e.g. "3.10.4, 3.9.18"; it is empty when
        // the folders hold no entries.
        items.append(
            withPathIdentities(CleanupItem(QStringLiteral("python.pyenv"), id(), PLENWICK_TEXT("pyenv versions"),
                                           versions.join(QStringLiteral(", ")), *measurement, Classification::review,
                                           explanation, RemovalStrategy::deletePaths(versionFolders))));
    }

    // Present but with nothing measurable still returns true, with an empty list.
    return ModuleResult(id(), items, {}, true);
}

} // namespace plenwick
