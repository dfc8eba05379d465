#pragma once
// What a finding is, what removing it does, why it is offered, how it comes back and the facts
// shown with it. Texts are stored in English and localised on every read, so a change of the
// interface language shows at once in findings that already exist. A plain value, used on any
// thread; only `facts` is meant to change after construction, while the finding is being built.

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "Support/DecodingError.h"
#include "Model/Fact.h"
#include "Model/Regeneration.h"

namespace plenwick {

struct Explanation {
    QString storedWhatItIs;
    QString storedWhatHappensNext;
    std::optional<QString> storedWhySuggested;
    std::optional<Regeneration> regeneratedBy;
    QList<Fact> facts;

    Explanation() = default;
    Explanation(const QString& whatItIs, const QString& whatHappensNext,
                const std::optional<QString>& whySuggested = std::nullopt,
                const std::optional<Regeneration>& regeneratedBy = std::nullopt, const QList<Fact>& facts = {})
        : storedWhatItIs(whatItIs), storedWhatHappensNext(whatHappensNext), storedWhySuggested(whySuggested),
          regeneratedBy(regeneratedBy), facts(facts)
    {
    }

    QString whatItIs() const;
    QString whatHappensNext() const;
    std::optional<QString> whySuggested() const;

    bool operator==(const Explanation&) const = default;
};

// Stored form: {"whatItIs", "whatHappensNext", "whySuggested"?, "regeneratedBy"?, "facts": [...]}
// holding the English texts; "facts" is always written and required on reading.
QJsonValue toJson(const Explanation& explanation);
template <>
Explanation fromJson<Explanation>(const QJsonValue& value);

} // namespace plenwick
