/*
 * Builds refusal verdicts and turns the stored English sentence and its arguments into the
 * localised reason each time it is read.
 */
#include "Model/SafetyVerdict.h"

#include "Support/CoreStrings.h"

namespace plenwick {

SafetyVerdict SafetyVerdict::refused(const QString& sentence, const QStringList& arguments)
{
    SafetyVerdict verdict;
    verdict.m_refused = true;
    verdict.m_sentence = sentence;
    verdict.m_arguments = arguments;
    return verdict;
}

std::optional<QString> SafetyVerdict::reason() const
{
    if (!m_refused)
        return std::nullopt;
    // Each stored argument is wrapped as a FormatArg to fill the sentence's placeholders when it
    // is localised.
    QList<FormatArg> args;
    for (const QString& a : m_arguments)
        args.append(FormatArg(a));
    return CoreStrings::localized(m_sentence, args);
}

} // namespace plenwick
