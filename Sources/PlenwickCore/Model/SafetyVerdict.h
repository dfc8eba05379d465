#pragma once
// The safety guard's answer about one finding, path, command or directory tree: allowed, or
// refused with a reason the user reads. The reason is kept as its English sentence and
// arguments and localised each time it is read. An immutable value, safe on any thread.

#include <QString>
#include <QStringList>
#include <optional>

namespace plenwick {

class SafetyVerdict {
public:
    static SafetyVerdict allowed() { return SafetyVerdict(); }
    // `sentence` is the English text (the catalogue key); each "%@" takes one of `arguments`.
    static SafetyVerdict refused(const QString& sentence, const QStringList& arguments = {});

    bool isAllowed() const { return !m_refused; }
    // The localised reason of a refusal; nothing when allowed.
    std::optional<QString> reason() const;

    // Both allowed, or both refused with the same reason text.
    friend bool operator==(const SafetyVerdict& a, const SafetyVerdict& b)
    {
        return a.m_refused == b.m_refused && (!a.m_refused || a.reason() == b.reason());
    }

private:
    SafetyVerdict() = default;

    bool m_refused = false;
    QString m_sentence;
    QStringList m_arguments;
};

} // namespace plenwick
