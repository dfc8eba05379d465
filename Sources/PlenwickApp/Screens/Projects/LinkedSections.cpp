/*
 * Builds the related-projects and worktrees sections on one shared frame. build names the section,
 * lays out its heading, lets a per-section callback add the entries and closes with the note.
 * entry makes each entry widget with its symbol-led first line. Each constructor's callback walks
 * its list in the order given and fills an entry's first line and the lines below it. The callback
 * runs inside build, before the constructor returns, so capturing the list by reference holds.
 */
#include "Screens/Projects/LinkedSections.h"

#include "DesignSystem/SectionLabel.h"
#include "InterfaceText.h"
#include "Screens/Projects/CommandBox.h"
#include "Screens/Projects/DetailParts.h"
#include "Support/TextMarker.h"

#include <functional>

namespace plenwick {

using namespace DetailParts;

namespace {

// One entry: a column of lines under a first line that starts with the symbol.
struct Entry {
    // The entry's own widget and the parent of every label in it; the caller adds it to the
    // section.
    QWidget* widget;
    QVBoxLayout* lines;
    QHBoxLayout* header;
};

// Makes an entry as a child of the section, keeps the entry's path as its "path" property, and
// gives it a two-pixel column and a header row with six-pixel gaps that already holds the symbol.
// Callers append to header for the first line and to lines for what follows it.
Entry entry(QWidget* section, const QString& name, const QString& path, const QString& symbol,
            const DynamicColor& colour, const QString& symbolName)
{
    auto* widget = new QWidget(section);
    widget->setObjectName(name);
    widget->setProperty("path", path);
    QVBoxLayout* lines = column(widget, 2);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(lineSymbol(symbol, colour, symbolName, widget), 0, Qt::AlignVCenter);
    lines->addLayout(header);
    return {widget, lines, header};
}

// The section's heading, then what `fill` adds, then the closing note.
void build(QWidget* section, const QString& name, const QString& heading, const QString& note, const QString& noteName,
           const std::function<void(QVBoxLayout*)>& fill)
{
    section->setObjectName(name);
    QVBoxLayout* layout = column(section, 8);
    layout->addWidget(new SectionLabel(heading, section));
    // Entries go between the heading and the note, in whatever order fill adds them; an empty fill
    // leaves only the heading and the note.
    fill(layout);
    layout->addWidget(wrapped(text(note), Type::bodySmall, Palette::tertiary, noteName, section));
}

} // namespace

RelatedProjectsSection::RelatedProjectsSection(const QList<ProjectsScreenLogic::RelationEntry>& entries,
                                               QWidget* parent)
    : QWidget(parent)
{
    build(this, QStringLiteral("relatedSection"), PLENWICK_TEXT("Looks like the same work"),
          PLENWICK_TEXT("A resemblance never changes what can be removed."), QStringLiteral("relatedNote"),
          [&](QVBoxLayout* layout) {
              for (const ProjectsScreenLogic::RelationEntry& each : entries) {
                  const Entry e = entry(this, QStringLiteral("relatedEntry"), each.path, each.symbol, each.symbolColour,
                                        QStringLiteral("relatedSymbol"));
                  // Stretch 1 lets the other project's name take the rest of the first line.
                  e.header->addWidget(line(each.otherName, Type::bodySmall, Palette::primary,
                                           QStringLiteral("relatedName"), e.widget),
                                      1, Qt::AlignVCenter);
                  e.lines->addWidget(wrapped(each.evidence, Type::bodySmall, Palette::secondary,
                                             QStringLiteral("relatedEvidence"), e.widget, Type::Wrap::anywhere));
                  e.lines->addWidget(pathLine(each.shownPath, QStringLiteral("relatedPath"), e.widget));
                  layout->addWidget(e.widget);
              }
          });
}

WorktreesSection::WorktreesSection(const QList<ProjectsScreenLogic::WorktreeEntry>& entries, QWidget* parent)
    : QWidget(parent)
{
    build(this, QStringLiteral("worktreesSection"), PLENWICK_TEXT("Other checkouts of this repository"),
          PLENWICK_TEXT("Plenwick never removes a worktree. Copy the command; Git refuses it while a worktree has "
                        "changes."),
          QStringLiteral("worktreesNote"), [&](QVBoxLayout* layout) {
              for (const ProjectsScreenLogic::WorktreeEntry& each : entries) {
                  const Entry e = entry(this, QStringLiteral("worktreeEntry"), each.path, each.symbol,
                                        each.symbolColour, QStringLiteral("worktreeSymbol"));
                  // Unlike the related name, the branch keeps its own width with stretch 0, so the
                  // idle tag sits right after it.
                  e.header->addWidget(line(each.branch, Type::bodySmall, Palette::primary,
                                           QStringLiteral("worktreeBranch"), e.widget),
                                      0, Qt::AlignVCenter);
                  if (each.idle)
                      e.header->addWidget(line(*each.idle, Type::caps, Palette::warn, QStringLiteral("worktreeIdle"),
                                               e.widget),
                                          0, Qt::AlignVCenter);
                  // The trailing stretch pushes the branch and the idle tag to the left edge.
                  e.header->addStretch(1);
                  e.lines->addWidget(wrapped(each.state, Type::bodySmall, each.stateColour,
                                             QStringLiteral("worktreeState"), e.widget, Type::Wrap::anywhere));
                  e.lines->addWidget(pathLine(each.shownPath, QStringLiteral("worktreePath"), e.widget));
                  // Only an entry with a command gets a box to copy it from; the others end with
                  // their path.
                  if (each.command) {
                      auto* box = new CommandBox(*each.command, Palette::sunken, e.widget);
                      box->setObjectName(QStringLiteral("worktreeCommand"));
                      e.lines->addWidget(box);
                  }
                  layout->addWidget(e.widget);
              }
          });
}

} // namespace plenwick
