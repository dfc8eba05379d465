#pragma once
// Finds what applications leave in the user's Library after the application itself is gone:
// entries named by an application's identifier in seven Library folders, for applications the
// system no longer knows. One review finding per application whose entries together reach a
// floor; its paths are what the scan report vouches to the safety guard as application leftovers,
// so every path is a direct child of one of the seven folders and named like an identifier.
// One instance lives in the scanner's module list; it holds its floor and the application
// locator (shared, immutable), so a scan may run on any thread and several at once.

#include "Modules/ScanModule.h"
#include "Platform/ApplicationLocator.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace plenwick {

class LeftoversModule : public ScanModule {
public:
    // One searched folder and what applications keep there.
    struct Location {
        QString directory; // relative to the home folder
        QString what;      // short lower-case description, shown as a fact's value
        bool operator==(const Location&) const = default;
    };

    // `floor`: the allocated bytes an application's entries must reach together to be reported.
    // `locator` decides which applications are installed (the system's by default).
    explicit LeftoversModule(quint64 floor,
                             std::shared_ptr<const ApplicationLocator> locator = ApplicationLocator::system());

    quint64 floor;

    // The seven folders searched, in order.
    static const QList<Location>& locations();
    // Folders only an application itself creates entries in: an identifier needs an entry in
    // one of them before anything of it is offered.
    static const QSet<QString>& proofOfApplication();

    ModuleID id() const override { return ModuleID::leftovers; }
    bool isPresent(const ScanContext& context) const override;
    ModuleResult scan(const ScanContext& context) const override;

    // The identifier an entry's name stands for ("org.example.Editor.savedState" stands for
    // "org.example.Editor"), or none when the name is not shaped like one.
    static std::optional<QString> bundleIdentifier(const QString& name);
    // True when no application with `identifier` is installed.
    bool isNotInstalled(const QString& identifier) const;
    // The name shown for an identifier: its third piece (or last of fewer) with a capital.
    static QString readableName(const QString& identifier);

private:
    std::shared_ptr<const ApplicationLocator> m_locator;
};

} // namespace plenwick
