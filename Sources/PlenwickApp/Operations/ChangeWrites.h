#pragma once
// How each change the user makes in Settings is written, read back and undone, from what the
// change says alone (SettingsChanges::Asked): the same write whether the card asks for it, a
// retry makes it again, or a start finds it in the record of changes not saved. Pure functions
// over the settings they are given; any thread.

#include "Operations/SettingsChanges.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <functional>
#include <memory>

namespace plenwick::ChangeWrites {

using Asked = SettingsChanges::Asked;

// Whether `asked` names a setting this program knows how to write, with an entry or a value it
// can write (a module by the name the program gives it, a cadence, a language offered).
bool isKnown(const Asked& asked);

// Whether `asked` switches the automatic clean together with the schedule: the user's "Scan on
// a schedule: Off", and a write-back that brings back what the schedule took with it. A
// write-back writes back what the file held, no more.
bool touchesAutoClean(const Asked& asked);

// The write of `asked`: answers whether the file took it (errno says why not).
SettingsChanges::Write writeOf(const Asked& asked);

// Whether the settings as `settings` read already say what `asked` says: a change that stands
// for nothing any more. Unknown for a change that no reading tells (a trend cleared), and for
// settings that could not be read (they say nothing but defaults): false.
bool holds(const Asked& asked, const Preferences::Snapshot& settings);

// What the store held under each key a write touched, as the write found it under the store's
// lock: every value the key was given there (none when it was absent).
struct Prior {
    QHash<QString, QList<QJsonValue>> values;
    // The errno of the first write through the store that failed: why, even where the setter
    // reads the settings again afterwards (the language).
    int failure = 0;
};

// `store` as a write goes through it: before it changes anything, under the store's lock, it asks
// `wanted` whether the change still stands (the user may have dropped it while the write waited
// for the lock) and changes nothing when not; what it finds under each key it changes goes into
// `prior`. Made for one write on one thread.
std::shared_ptr<DefaultsStore> guarded(std::shared_ptr<DefaultsStore> store, std::function<bool()> wanted,
                                       std::shared_ptr<Prior> prior);

// The changes that write back what `prior` held where `asked` changed it: what undoes a change
// the file took although the user dropped it meanwhile. None where the write changed nothing the
// user would see (a path protected already). Each is named after the drop ("Drop change: …").
QList<Asked> undoOf(const Asked& asked, const Prior& prior);

} // namespace plenwick::ChangeWrites
