#pragma once
// A set of string catalogues, one per localisation ("en", "pt-PT", …), read from the
// "<code>.json" files of one folder or Qt resource prefix. The engine's own set is built into
// the program under ":/strings"; the application may register a second set. A bundle is
// immutable once loaded and cheap to copy (shared data): safe to read from any thread.
//
// Catalogue file form: one JSON object mapping each English key to its translation. A counted
// phrase maps its "count." key to its plural forms instead, by plural category:
//     { "Scanning…": "A analisar…",
//       "count.items": { "one": "%d item", "other": "%d items" } }
// The categories are the usual plural ones ("zero", "one", "two", "few", "many", "other");
// "other" is required, as it is the form any missing category falls back to.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace plenwick {

class StringBundle {
public:
    // The table of one localisation.
    class Catalogue {
    public:
        struct Entry {
            // The translation; for a counted phrase its "other" form.
            QString text;
            // Plural category name → format; empty for a plain translation.
            QHash<QString, QString> forms;

            // The form of `category`, else the "other" form (or the plain text).
            QString form(const QString& category) const;
            bool operator==(const Entry&) const = default;
        };

        Catalogue(const QString& language, const QHash<QString, Entry>& entries);

        // Reads one catalogue file's content. Entries of the wrong shape are skipped (with a
        // warning naming them), so one bad line cannot hide a whole language; a text that is
        // not a JSON object gives none and `problem` says why.
        static std::optional<Catalogue> parse(const QString& language, const QByteArray& json,
                                              QString* problem = nullptr);

        const QString& language() const { return m_language; }
        // The entry of `key`, or nullptr. Valid as long as this catalogue lives.
        const Entry* find(const QString& key) const;
        qsizetype size() const { return m_entries.size(); }

    private:
        QString m_language;
        QHash<QString, Entry> m_entries;
    };

    // The development language: the one every key is written in.
    static QString developmentLanguage() { return QStringLiteral("en"); }

    // An empty bundle: no localisations.
    StringBundle();
    // A bundle of the given catalogues, listed in the given order (tests, generated tables).
    explicit StringBundle(const QList<Catalogue>& catalogues);

    // Every "<code>.json" file of `folder` (a path or a ":/…" resource prefix) as one
    // localisation, listed in name order ignoring case. A file that cannot be read or parsed is
    // still listed, without a table, and is reported once as a warning. A missing folder gives
    // an empty bundle.
    static StringBundle load(const QString& folder);

    // The localisation codes, in the bundle's order.
    QStringList localisations() const;
    // The table of localisation `code` (exact name), or nullptr when it is not listed or could
    // not be read. Valid as long as any copy of this bundle lives.
    const Catalogue* catalogue(const QString& code) const;
    bool isEmpty() const;

private:
    struct Localisation {
        QString code;
        std::optional<Catalogue> catalogue;
    };
    std::shared_ptr<const QList<Localisation>> m_localisations;
};

} // namespace plenwick
