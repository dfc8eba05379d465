#pragma once
// What Plenwick itself removed, and when: the entries its clean-ups deleted or moved to the
// Trash, as the history's receipts record them. Removing an entry changes the modification time
// of the folder that held it, and a project's last use reads its folder's modification time: a
// project whose generated folder Plenwick removed would read as used that day. This tells such a
// time apart from the user's own work, so a cleaned project stays as idle as it was.
//
// An immutable value made once per scan or clean-up from the receipts; read from any thread.
// It reads the disk only to see whether a removed entry is still gone.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace plenwick {

class OwnRemovals {
public:
    struct Removal {
        QString path; // the entry removed
        QDateTime at; // when its removal finished (or its clean-up's receipt was made, which came after)
        bool operator==(const Removal&) const = default;
    };

    OwnRemovals() = default;
    explicit OwnRemovals(const QList<Removal>& removals);

    // True when `modified`, the modification time of `folder` in whole seconds, is one of
    // Plenwick's removals in it: an entry directly inside `folder` was removed, is still gone,
    // and the time is no later than that removal. Any change in the folder after it (an
    // entry made, renamed or removed by anyone else) leaves a later time, which then counts.
    bool explains(const QString& folder, const QDateTime& modified) const;

    bool isEmpty() const { return m_byFolder.isEmpty(); }

private:
    QHash<QString, QList<Removal>> m_byFolder;
};

} // namespace plenwick
