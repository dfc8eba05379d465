#pragma once
// One command line of a recovery step or another command the user can copy (a clone, a
// worktree removal): a bare tool name and its argument words. Its display form quotes every
// word for a POSIX shell, so text that came from a repository (a path, an address) stays one
// word when pasted and runs nothing else. A plain value, used on any thread.

#include <QString>
#include <QStringList>

namespace plenwick {

struct RecoveryCommand {
    QString executable; // "gh" or "git", looked up on the tool runner's search path
    QStringList arguments;

    // The command as one line, each word passed through shellQuoted, joined by one space.
    QString display() const;

    // The word unchanged when it is not empty and made only of letters a-z and A-Z, digits and
    // "_@%+=:,./-"; otherwise in single quotes, each "'" written as "'\''".
    static QString shellQuoted(const QString& word);

    // "git" with `subcommand` and then `operand` as the last word; "--" goes before an operand
    // that begins with "-", so that no repository data can be read as an option.
    static RecoveryCommand gitWithOperand(const QStringList& subcommand, const QString& operand);

    bool operator==(const RecoveryCommand&) const = default;
};

} // namespace plenwick
