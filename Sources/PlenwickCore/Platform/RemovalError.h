#pragma once
// Why the tree deleter or the Trash did not remove an entry: it is no longer the entry that was
// checked (replaced, moved, or reachable only through a link or another mount), the system
// refused a step (the first error met; the deleter goes on past errors and reports the first),
// or no Trash can be used on its volume. Thrown by the platform layers, caught by the cleaner
// and the duplicates trash, which word the line the user reads. A value; any thread.

#include <QString>
#include <exception>

namespace plenwick {

class RemovalError : public std::exception {
public:
    enum class Kind {
        replaced, // the entry at the path is not the one whose identity was verified
        system,   // a system call failed: errorNumber() at where()
        noTrash,  // the entry's volume has no Trash that may be used
    };

    static RemovalError replaced(const QString& path);
    // `where` is the entry the error concerns: `path` itself or something below it.
    static RemovalError system(int errorNumber, const QString& path, const QString& where);
    // `reason` is an English sentence saying what is wrong with the volume's Trash; with a
    // `folder`, the sentence's "%@" names it.
    static RemovalError noTrash(const QString& path, const QString& reason, const QString& folder = {});

    Kind kind() const { return m_kind; }
    int errorNumber() const { return m_errno; }
    QString path() const { return m_path; }
    QString where() const { return m_where; }

    // The sentence for the user, localised now: the system's own words for the error (with the
    // entry below the path, "~" standing for `home`, when it was not the path itself), or ours.
    QString description(const QString& home) const;
    QString description() const;
    const char* what() const noexcept override { return "The entry was not removed."; }

private:
    RemovalError(Kind kind, int errorNumber, QString path, QString where);

    Kind m_kind;
    int m_errno;
    QString m_path;
    QString m_where;  // system: the entry; noTrash: the reason
    QString m_folder; // noTrash: the folder the reason names, if any
};

} // namespace plenwick
