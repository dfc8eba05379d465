#pragma once
// One location a toolchain module measures and shows but never removes: it holds the user's
// own work or credentials (conversation transcripts, undo snapshots, local models, session
// caches). Its finding is classified protected and lists nothing to delete, so the safety guard
// refuses it and no clean-up touches it. Rows are constants of their module's table; the
// finding is built inside the module's scan task, which blocks while the location is measured.

#include <QList>
#include <QString>
#include <optional>

#include "Model/CleanupItem.h"
#include "Model/ModuleID.h"

namespace plenwick {

class ScanContext;

struct ProtectedSpec {
    // How the finding is shown; the detail is the place in its "~" form either way.
    enum class Presentation {
        // Like a table finding: nothing for an empty location, the "Last modified" and "Files"
        // facts.
        likeCache,
        // Whatever was measured, even 0 bytes; no facts.
        bare,
    };

    QString key;    // the finding's identifier is "<module>.<key>"
    QString title;  // English, also its localisation key
    QString path;   // under the scan's home folder
    QString reason; // why it is shown and kept: the explanation's first sentence

    bool operator==(const ProtectedSpec&) const = default;

    // What happens when the finding is "removed": nothing.
    static const QString& nothingRemovedSentence();

    // The protected finding filed under `module`, or nothing when the scan is cancelled or the
    // location does not exist (and, shown `likeCache`, when it holds no allocated bytes).
    std::optional<CleanupItem> item(const ScanContext& context, ModuleID module, Presentation presentation) const;

    // Something exists at one row's location, rows in order.
    static bool anyExists(const QList<ProtectedSpec>& specs, const ScanContext& context);
    // Every row in order, one after another, the findings that exist.
    static QList<CleanupItem> items(const QList<ProtectedSpec>& specs, const ScanContext& context, ModuleID module,
                                    Presentation presentation);
};

} // namespace plenwick
