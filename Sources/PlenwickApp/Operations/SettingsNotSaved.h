#pragma once
// Changes the user made to the settings that the file did not take (someone else kept its lock
// for the whole wait, its list could not be read as intended), each as the user would name it
// ("Protect ~/.cargo/registry"), in the order they were asked for. What the screens showed of
// them is not what a removal would go by: whoever is about to act on the settings tells the user
// first, and acts on nothing. A plain value.

#include <QList>
#include <QStringList>

namespace plenwick {

struct SettingsNotSaved {
    // Each change's number in the order the changes were asked for, beside its name.
    QList<quint64> serials;
    QStringList changes;

    bool isEmpty() const { return changes.isEmpty(); }
    void append(quint64 serial, const QString& change)
    {
        if (serials.contains(serial))
            return;
        // In the order asked for, whichever way each came in.
        qsizetype at = serials.size();
        while (at > 0 && serials.at(at - 1) > serial)
            --at;
        serials.insert(at, serial);
        changes.insert(at, change);
    }
    bool operator==(const SettingsNotSaved&) const = default;
};

} // namespace plenwick
