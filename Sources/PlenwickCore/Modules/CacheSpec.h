#pragma once
// One row of a toolchain module's location table: a folder under the home folder that a
// developer tool fills and can fill again, the sentences that explain it, how it comes back,
// an optional removal command and its class. `item` turns a row into a measured, explained
// finding, or into nothing when the folder is absent or empty; the static helpers give the
// presence test and the table scan every table module shares, and the pieces (detail line,
// facts) that hand-built findings of those modules reuse.
// Rows are constant values owned by their module's table; a row is built into a finding inside
// the module's scan task and blocks that task while the location is measured. Any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Classification.h"
#include "Model/CleanupItem.h"
#include "Model/Fact.h"
#include "Model/ModuleID.h"
#include "Model/Regeneration.h"

namespace plenwick {

class ScanContext;

struct CacheSpec {
    // A removal that runs the tool's own command instead of deleting the folder.
    struct Command {
        QString executable;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    QString key;          // the finding's identifier is "<module>.<key>"
    QString title;        // English, also its localisation key
    QString relativePath; // under the scan's home folder; may hold several components
    QString whatItIs;
    QString whatHappensNext;
    QString whySuggested;
    Regeneration regeneratedBy;
    std::optional<Command> command;
    Classification classification = Classification::review;

    bool operator==(const CacheSpec&) const = default;

    // The sentence most rows give for why they are offered.
    static const QString& commonCacheSentence();

    // The measured, explained finding filed under `module`, or nothing when the scan is
    // cancelled, no place of the row exists or they hold no allocated bytes. A deleting row
    // sums and deletes every place that exists, in order; a command row measures the first
    // only, since the tool clears one place.
    std::optional<CleanupItem> item(const ScanContext& context, ModuleID module) const;

    // The default presence test: something exists at one of a row's places, rows in order.
    static bool anyExists(const QList<CacheSpec>& specs, const ScanContext& context);

    // The table scan: every row in order, one after another, the findings that exist.
    static QList<CleanupItem> items(const QList<CacheSpec>& specs, const ScanContext& context, ModuleID module);

    // The detail line of a table finding: the location in its home display form ("~/…"
    // against the running user's home folder, not the scan's).
    static QString detail(const QString& location);

    // The two facts every table finding carries: "Last modified", then "Files".
    static QList<Fact> facts(const DirectoryMeasurement& measurement, const ScanContext& context);

    // "<module>.<key>".
    static QString identifier(ModuleID module, const QString& key);
};

} // namespace plenwick
