/*
 * Builds the Privacy card. It starts with a fixed statement about local data, then names the
 * update host only when the updater is configured. A "More" disclosure follows, whose open state
 * lives in `m_state.showsPrivacyDetail`. Opening or closing the disclosure writes that flag and
 * calls `changed()`, so the screen's state decides whether the detail shows.
 */
#include "Screens/Settings/SettingsCards.h"

#include "Updater.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::privacy()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("privacy"), column, 10, 14);
    column->addWidget(
        wrapping(text("No account, no telemetry, no crash uploads. Your files, scan results and history stay on "
                      "this Mac."),
                 Type::bodySmall, Palette::primary));
    // With no configured updater there is nothing to contact, so the whole host block and its
    // update line are left out.
    if (m_updater.isConfigured()) {
        auto* contacts = new QVBoxLayout;
        contacts->setSpacing(6);
        // `contactedHost` falls back to the words "the release host" when the feed host is missing
        // or empty.
        auto* host =
            wrapping(text("Plenwick contacts %@ only for:", {SettingsLogic::contactedHost(m_updater.feedHost())}),
                     Type::bodySmall, Palette::secondary);
        host->setObjectName(QStringLiteral("privacy.contacts"));
        contacts->addWidget(host);
        auto* update = new QHBoxLayout;
        update->setSpacing(8);
        update->addWidget(new SymbolView(QStringLiteral("arrow.triangle.2.circlepath"), 10, Palette::tertiary,
                                         QSize(14, 14)),
                          0, Qt::AlignTop);
        update->addWidget(wrapping(text("Update checks, which stay off until you turn them on."), Type::bodySmall,
                                   Palette::secondary),
                          1);
        contacts->addLayout(update);
        column->addWidget(boxOf(contacts));
    }
    // The getter reads the flag on each draw, and the setter stores the user's choice before
    // asking for a redraw.
    m_parts->privacyMore = new WhyDisclosure(PLENWICK_TEXT("More"),
                                             bind([this] { return m_state.showsPrivacyDetail; },
                                                  [this](bool open) {
                                                      m_state.showsPrivacyDetail = open;
                                                      changed();
                                                  }));
    m_parts->privacyMore->setObjectName(QStringLiteral("privacy.more"));
    auto* detail = new QVBoxLayout;
    detail->setSpacing(6);
    // Each of the four sentences gets its own wrapping label, so they stack in the 6-point column.
    for (const QString& sentence :
         {text("None of these requests carries anything about your files."),
          text("Git evidence uses local refs and never contacts remotes. Duplicate hashes stay on this Mac too."),
          text("History keeps paths and results until you remove its local file. Storage trends keep daily totals for "
               "90 days."),
          text("Developer tools and later regeneration can contact their own registries. Close active workloads before "
               "cleanup.")})
        detail->addWidget(wrapping(sentence, Type::bodySmall, Palette::secondary));
    // The sentences are boxed into a single widget, which becomes the disclosure's hidden content.
    m_parts->privacyMore->addContent(boxOf(detail));
    column->addWidget(m_parts->privacyMore);
    return section(new SectionLabel(PLENWICK_TEXT("Privacy & local data")), surface);
}

} // namespace plenwick
