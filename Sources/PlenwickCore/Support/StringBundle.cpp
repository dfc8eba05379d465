#include "Support/StringBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace plenwick {

namespace {

bool isPluralCategory(const QString& name)
{
    static const QStringList categories{QStringLiteral("zero"), QStringLiteral("one"),  QStringLiteral("two"),
                                        QStringLiteral("few"),  QStringLiteral("many"), QStringLiteral("other")};
    return categories.contains(name);
}

// The plural forms of one counted phrase, or none when the object is not a valid set of forms.
std::optional<StringBundle::Catalogue::Entry> pluralEntry(const QJsonObject& object)
{
    StringBundle::Catalogue::Entry entry;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!isPluralCategory(it.key()) || !it.value().isString())
            return std::nullopt;
        entry.forms.insert(it.key(), it.value().toString());
    }
    const auto other = entry.forms.constFind(QStringLiteral("other"));
    if (other == entry.forms.constEnd())
        return std::nullopt;
    entry.text = *other;
    return entry;
}

} // namespace

QString StringBundle::Catalogue::Entry::form(const QString& category) const
{
    const auto it = forms.constFind(category);
    return it != forms.constEnd() ? *it : text;
}

StringBundle::Catalogue::Catalogue(const QString& language, const QHash<QString, Entry>& entries)
    : m_language(language), m_entries(entries)
{
}

std::optional<StringBundle::Catalogue> StringBundle::Catalogue::parse(const QString& language, const QByteArray& json,
                                                                      QString* problem)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (problem)
            *problem = error.error != QJsonParseError::NoError
                ? QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)
                : QStringLiteral("the catalogue is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    QHash<QString, Entry> entries;
    entries.reserve(object.size());
    QStringList skipped;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            entries.insert(it.key(), Entry{it.value().toString(), {}});
        } else if (it.value().isObject()) {
            if (auto entry = pluralEntry(it.value().toObject()))
                entries.insert(it.key(), *entry);
            else
                skipped << it.key();
        } else {
            skipped << it.key();
        }
    }
    if (!skipped.isEmpty())
        qWarning().noquote() << "String catalogue" << language
                             << "skips entries of the wrong shape:" << skipped.join(u", ");
    return Catalogue(language, entries);
}

const StringBundle::Catalogue::Entry* StringBundle::Catalogue::find(const QString& key) const
{
    const auto it = m_entries.constFind(key);
    return it != m_entries.constEnd() ? &*it : nullptr;
}

StringBundle::StringBundle() : m_localisations(std::make_shared<const QList<Localisation>>()) {}

StringBundle::StringBundle(const QList<Catalogue>& catalogues)
{
    QList<Localisation> list;
    for (const Catalogue& catalogue : catalogues)
        list.append(Localisation{catalogue.language(), catalogue});
    m_localisations = std::make_shared<const QList<Localisation>>(std::move(list));
}

StringBundle StringBundle::load(const QString& folder)
{
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable | QDir::Hidden,
                          QDir::Name | QDir::IgnoreCase);
    QList<Localisation> list;
    for (const QFileInfo& info : files) {
        // The localisation code is the file name without ".json".
        const QString code = info.fileName().chopped(5);
        QFile file(info.filePath());
        std::optional<Catalogue> catalogue;
        QString problem;
        if (file.open(QIODevice::ReadOnly))
            catalogue = Catalogue::parse(code, file.readAll(), &problem);
        else
            problem = file.errorString();
        if (!catalogue)
            qWarning().noquote() << "String catalogue" << info.filePath() << "cannot be used:" << problem;
        list.append(Localisation{code, std::move(catalogue)});
    }
    StringBundle bundle;
    bundle.m_localisations = std::make_shared<const QList<Localisation>>(std::move(list));
    return bundle;
}

QStringList StringBundle::localisations() const
{
    QStringList codes;
    codes.reserve(m_localisations->size());
    for (const Localisation& localisation : *m_localisations)
        codes.append(localisation.code);
    return codes;
}

const StringBundle::Catalogue* StringBundle::catalogue(const QString& code) const
{
    for (const Localisation& localisation : *m_localisations) {
        if (localisation.code == code)
            return localisation.catalogue ? &*localisation.catalogue : nullptr;
    }
    return nullptr;
}

bool StringBundle::isEmpty() const
{
    return m_localisations->isEmpty();
}

} // namespace plenwick
