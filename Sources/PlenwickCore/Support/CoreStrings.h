#pragma once
// Localised text: every sentence the program shows is written in English in the code and
// looked up by that English text as the key. Lookups run on any thread; the interface-language
// override is written on the main thread and read everywhere, under its own lock.

#include <QList>
#include <QString>
#include <QVariant>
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
    FormatArg(quint64 number) : m_number(qint64(number)), m_isNumber(true) {}

    bool isNumber() const { return m_isNumber; }
    qint64 number() const { return m_number; }
    // The argument as "%@" writes it.
    QString text() const { return m_isNumber ? QString::number(m_number) : m_text; }

private:
    QString m_text;
    qint64 m_number = 0;
    bool m_isNumber;
};

namespace CoreStrings {

// The localised text of `key`, or the key itself when no catalogue translates it.
QString localized(const QString& key);

// Looks `key` up, then fills its placeholders with `args` (our own formatter, no printf).
QString localized(const QString& key, const QList<FormatArg>& args);

template <typename... Args>
QString localizedf(const QString& key, const Args&... args)
{
    return localized(key, QList<FormatArg>{FormatArg(args)...});
}

// Fills "%@", "%d", "%lld" (and positional "%1$@" forms) of `format` in order.
// A placeholder without an argument stays as written; surplus arguments are ignored.
QString format(const QString& format, const QList<FormatArg>& args);

std::optional<QString> overrideLanguage();
void setOverrideLanguage(const std::optional<QString>& language);

} // namespace CoreStrings
} // namespace plenwick
