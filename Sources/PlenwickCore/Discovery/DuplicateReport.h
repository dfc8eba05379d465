#pragma once
// The outcome of one comparison of a folder: the groups of byte-identical files with their
// SHA-256 digest, and the places the comparison passed over and wants the user to see. The
// duplicates screen keeps it, shows it, and hands it back to the move to the Trash, which
// trusts nothing in it without checking the disk again. Plain values; any thread.

#include "Discovery/DuplicateFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace plenwick {

// Files with identical content.
struct DuplicateGroup {
    QString hash;               // SHA-256 of the content, 64 lower-case hex digits
    QList<DuplicateFile> files; // two or more, of one size, in ascending path order

    QString id() const { return hash; }
    bool operator==(const DuplicateGroup&) const = default;
};

struct DuplicateReport {
    QString root;                 // the folder as compared (standardised), also when refused
    QList<DuplicateGroup> groups; // largest files first; groups of one size by digest
    QStringList skipped;          // passed over, in the order they were
    bool cancelled = false;       // the comparison was stopped before it finished

    bool operator==(const DuplicateReport&) const = default;
};

} // namespace plenwick
