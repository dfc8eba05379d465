#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace plenwick {

// What the settings say every removal must leave alone, from one reading of the store, and
// whether they can be trusted to say it: the one protection value that every removal road
// (the user's clean-up, the scheduled automatic clean, the duplicates trash), the report's
// protected findings and the settings screen read. Nothing is removed while `problem` is set:
// a list that cannot be read is no proof that nothing is protected.
struct PreferencesSoundness {
    // Every path the settings may mean to protect: each text of the protected-path list, and
    // each text found in what of it cannot be read as intended (a list given twice, an entry
    // wrapped in a list or an object, a text in place of the list), each as the name it
    // comes nearest to.
    QSet<QString> protectedPaths;
    // The other settings that cannot be read as intended (given more than once, or holding a
    // value of another type), by key: they count as unset.
    QStringList ignoredEntries;
    // Why nothing may be removed now, a sentence naming the file (and the setting and entry
    // at fault): it cannot be read, it is damaged or too large, it belongs to another account, a
    // damaged one was kept aside and the user has not yet looked, or the protected paths or the
    // switched-off modules cannot be read as intended. None when the settings can be trusted.
    std::optional<QString> problem;
    // The copy of a damaged settings file that a write kept aside, until the user resumes.
    std::optional<QString> keptAsideAs;
    // The protected paths or the switched-off modules cannot be read as intended, and resuming
    // clean-ups mends them (not a switched-off entry that names no module: it is kept as it
    // stands, and `problem` says to mend it in the file).
    bool protectionDamaged = false;
    bool isSound() const { return !problem; }
    // The user may resume clean-ups from here (Preferences::resumeCleanups()).
    bool canResume() const { return keptAsideAs.has_value() || protectionDamaged; }
    bool operator==(const PreferencesSoundness&) const = default;
};

} // namespace plenwick
