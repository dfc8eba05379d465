#include "Screens/Projects/LinkedSections.h"

#include "DesignSystem/SectionLabel.h"
#include "Screens/Projects/CommandBox.h"
#include "Screens/Projects/DetailParts.h"
#include "InterfaceStrings.h"

namespace plenwick {

using namespace DetailParts;

namespace {

// An entry's first line: the symbol, then the texts, vertically centred.
QHBoxLayout* headerLine(QWidget* entry, const QString& symbol, const DynamicColor& colour, const QString& symbolName,
                        int spacing)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(spacing);
    header->addWidget(lineSymbol(symbol, colour, symbolName, entry), 0, Qt::AlignVCenter);
    return header;
}

} // namespace

RelatedProjectsSection::RelatedProjectsSection(const QList<ProjectsScreenLogic::RelationEntry>& entries, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("relatedSection"));
    QVBoxLayout* layout = column(this, kSpacing);
    layout->addWidget(new SectionLabel(QStringLiteral("Looks like the same work"), this));
    for (const ProjectsScreenLogic::RelationEntry& each : entries) {
        auto* entry = new QWidget(this);
        entry->setObjectName(QStringLiteral("relatedEntry"));
        entry->setProperty("path", each.path);
        QVBoxLayout* lines = column(entry, kLineSpacing);
        QHBoxLayout* header = headerLine(entry, each.symbol, each.symbolColour, QStringLiteral("relatedSymbol"), kHeaderSpacing);
        header->addWidget(line(each.otherName, Type::bodySmall, Palette::primary, QStringLiteral("relatedName"), entry), 1,
                          Qt::AlignVCenter);
        lines->addLayout(header);
        lines->addWidget(wrapped(each.evidence, Type::bodySmall, Palette::secondary, QStringLiteral("relatedEvidence"), entry));
        lines->addWidget(pathLine(each.shownPath, QStringLiteral("relatedPath"), entry));
        layout->addWidget(entry);
    }
    layout->addWidget(wrapped(InterfaceStrings::localized(QStringLiteral("A resemblance never changes what can be removed.")),
                              Type::bodySmall, Palette::tertiary, QStringLiteral("relatedNote"), this));
}

WorktreesSection::WorktreesSection(const QList<ProjectsScreenLogic::WorktreeEntry>& entries, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("worktreesSection"));
    QVBoxLayout* layout = column(this, kSpacing);
    layout->addWidget(new SectionLabel(QStringLiteral("Other checkouts of this repository"), this));
    for (const ProjectsScreenLogic::WorktreeEntry& each : entries) {
        auto* entry = new QWidget(this);
        entry->setObjectName(QStringLiteral("worktreeEntry"));
        entry->setProperty("path", each.path);
        QVBoxLayout* lines = column(entry, kLineSpacing);
        QHBoxLayout* header = headerLine(entry, each.symbol, each.symbolColour, QStringLiteral("worktreeSymbol"), kHeaderSpacing);
        header->addWidget(line(each.branch, Type::bodySmall, Palette::primary, QStringLiteral("worktreeBranch"), entry), 0,
                          Qt::AlignVCenter);
        if (each.idle)
            header->addWidget(line(*each.idle, Type::caps, Palette::warn, QStringLiteral("worktreeIdle"), entry), 0,
                              Qt::AlignVCenter);
        header->addStretch(1);
        lines->addLayout(header);
        lines->addWidget(wrapped(each.state, Type::bodySmall, each.stateColour, QStringLiteral("worktreeState"), entry));
        lines->addWidget(pathLine(each.shownPath, QStringLiteral("worktreePath"), entry));
        if (each.command) {
            auto* box = new CommandBox(*each.command, Palette::sunken, entry);
            box->setObjectName(QStringLiteral("worktreeCommand"));
            lines->addWidget(box);
        }
        layout->addWidget(entry);
    }
    layout->addWidget(wrapped(InterfaceStrings::localized(QStringLiteral(
                                  "Plenwick never removes a worktree. Copy the command; Git refuses it while a worktree has "
                                  "changes.")),
                              Type::bodySmall, Palette::tertiary, QStringLiteral("worktreesNote"), this));
}

} // namespace plenwick
