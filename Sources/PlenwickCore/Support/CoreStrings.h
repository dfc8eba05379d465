#pragma once
// Localised text: every sentence the program shows is written in English in the code and
// looked up by that English text as the key, first in the engine's own string catalogues, then
// in the application's (when it registered any), each narrowed to the interface-language
// override when one is set. A key nobody translates reads as itself, so English is always the
// last word. Lookups run on any thread; the override and the application catalogues are
// written on the main thread and read everywhere, each under its own lock.

#include "Support/StringBundle.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace plenwick {

// One argument of a catalogue format: "%@" takes text, "%d" and "%lld" take whole numbers.
class FormatArg {
public:
    FormatArg(const QString& text) : m_text(text), m_isNumber(false) {}
    FormatArg(const char* text) : m_text(QString::fromUtf8(text)), m_isNumber(false) {}
    FormatArg(qint64 number) : m_number(number), m_isNumber(true) {}
    FormatArg(int number) : m_number(number), m_isNumber(true) {}
    FormatArg(long number) : m_number(number), m_isNumber(true) {}
    FormatArg(unsigned number) : m_number(number), m_isNumber(true) {}
    FormatArg(unsigned long number) : FormatArg(quint64(number)) {}
    FormatArg(quint64 number) : m_number(qint64(number)), m_isNumber(true), m_isUnsigned(number > quint64(INT64_MAX)) {}

    bool isNumber() const { return m_isNumber; }
    // The number; an unsigned amount above the signed range reads wrapped here, but text()
    // always writes it exactly.
    qint64 number() const { return m_number; }
    // The argument as "%@" writes it: plain decimal digits for a number, no locale.
    QString text() const
    {
        if (!m_isNumber)
            return m_text;
        return m_isUnsigned ? QString::number(quint64(m_number)) : QString::number(m_number);
    }

private:
    QString m_text;
    qint64 m_number = 0;
    bool m_isNumber;
    bool m_isUnsigned = false;
};

namespace CoreStrings {

// The localised text of `key`, or the key itself when no catalogue translates it. An empty key
// is returned at once.
QString localized(const QString& key);

// Looks `key` up, then fills its placeholders with `args` (our own formatter, no printf).
QString localized(const QString& key, const QList<FormatArg>& args);

template <typename... Args>
QString localizedf(const QString& key, const Args&... args)
{
    return localized(key, QList<FormatArg>{FormatArg(args)...});
}

// The text of `key` for a sentence whose words follow a number ("1 copy moved", "2 copies
// moved"): a catalogue may give such a key plural forms, as a counted phrase has, in place of
// one text, and the plural rule of the language that answers picks the form for `count`. A key
// with one text, or none, reads as localized(key) does. The placeholders are left to the caller.
QString counted(const QString& key, qint64 count);

// Fills the placeholders of `format` with `args`, without a locale: "%@" (text), "%d", "%i",
// "%u" and their "l"/"ll" forms (numbers in plain digits) take the next argument; the positional
// forms "%1$@", "%2$lld" … take the argument of that number; "%%" writes "%". A placeholder
// without an argument stays as written, surplus arguments are ignored, and a "%" that starts
// nothing we know is kept as it is. Never hand catalogue text to printf: a translation is
// outside input and must not decide what is read from the stack.
QString format(const QString& format, const QList<FormatArg>& args);

// The interface-language override ("pt-PT"), none at start. Any thread may read it; the
// language setting writes it on the main thread.
std::optional<QString> overrideLanguage();
void setOverrideLanguage(const std::optional<QString>& language);

// The engine's own catalogues, built into the program under ":/strings". Parsed once, on
// first use.
const StringBundle& engineBundle();

// The application's catalogues, asked after the engine's: every "<code>.json" under `folder`
// (a path or a ":/…" resource prefix), parsed now. An empty folder text removes them.
void setApplicationCatalogues(const QString& folder);
// The application's catalogues; an empty bundle until some are registered.
StringBundle applicationBundle();

// The user's languages, most wanted first: the order in which a bundle picks its own language
// when no override narrows it (counted phrases included). The list the program set at start,
// else the system's.
QStringList preferredLanguages();
// The system's languages (LANGUAGE, LC_MESSAGES, LANG), read once per process.
QStringList systemLanguages();
// Sets the list preferredLanguages() answers; an empty list gives the system's back. Set once at
// start, before any lookup, so every text of a run picks the same language.
void setPreferredLanguages(const QStringList& languages);

// The localisation of `bundle` for `language`: the first one equal to it ignoring case, else
// the first whose lower-cased code begins with the language's first two characters (pt-PT
// finds "pt" or "pt-BR"). nullptr when none fits, the chosen one cannot be read, or the
// language is empty: the bundle then answers in its own choice of language.
const StringBundle::Catalogue* catalogue(const StringBundle& bundle, const QString& language);

// The table that answers for `bundle`: the one `language` narrows to when a language is given
// and fits; otherwise the bundle's own choice, the first of `preferred` that fits. nullptr when
// nothing fits (the English fallback of `translation` still applies).
const StringBundle::Catalogue* answeringCatalogue(const StringBundle& bundle, const std::optional<QString>& language,
                                                  const QStringList& preferred);

struct Translation {
    QString language; // the localisation whose table answered
    StringBundle::Catalogue::Entry entry;
};

// Looks `key` up in `candidates`, in order, each through its answering table; when none has
// it, in each candidate's English table. A translation equal to the key counts as found. None
// when nobody has the key.
std::optional<Translation> translation(const QString& key, const QList<StringBundle>& candidates,
                                       const std::optional<QString>& language, const QStringList& preferred);

} // namespace CoreStrings
} // namespace plenwick
