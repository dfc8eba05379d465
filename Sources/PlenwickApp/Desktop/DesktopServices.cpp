/*
 * Hands out each desktop service lazily: every accessor fills its empty Given slot with the
 * program's default the first time, then returns that same slot. Later calls therefore share one
 * instance, and a given one is never replaced.
 */
#include "Desktop/DesktopServices.h"

#include "Desktop/FileRevealer.h"
#include "Desktop/FolderChooser.h"
#include "Desktop/LoginItem.h"
#include "Platform/FullDiskAccess.h"

#include <QDesktopServices>

namespace plenwick {

DesktopServices::DesktopServices(Given given, std::function<Updater&()> standardUpdater)
    : m_given(std::move(given)), m_standardUpdater(std::move(standardUpdater))
{
}

std::shared_ptr<FileRevealer> DesktopServices::fileRevealer()
{
    if (!m_given.fileRevealer)
        m_given.fileRevealer = FileRevealer::standard();
    return m_given.fileRevealer;
}

std::shared_ptr<FolderChooser> DesktopServices::folderChooser()
{
    if (!m_given.folderChooser)
        m_given.folderChooser = FolderChooser::standard();
    return m_given.folderChooser;
}

std::shared_ptr<LoginItem> DesktopServices::loginItem()
{
    if (!m_given.loginItem)
        m_given.loginItem = LoginItem::standard();
    return m_given.loginItem;
}

Updater& DesktopServices::updater()
{
    // Only the address of what m_standardUpdater returns is kept, so that updater has to outlive
    // this object; the function is called at most once.
    if (!m_given.updater)
        m_given.updater = &m_standardUpdater();
    return *m_given.updater;
}

bool DesktopServices::probeFullDiskAccess()
{
    if (!m_given.fullDiskAccess)
        m_given.fullDiskAccess = [] { return FullDiskAccess().isGranted(); };
    return m_given.fullDiskAccess();
}

void DesktopServices::openURL(const QUrl& url)
{
    if (!m_given.openURL)
        m_given.openURL = [](const QUrl& address) { QDesktopServices::openUrl(address); };
    m_given.openURL(url);
}

void DesktopServices::relaunch()
{
    // Unlike the other accessors, nothing is filled in here, so an empty slot stays empty and
    // every call does nothing.
    if (m_given.relaunch)
        m_given.relaunch();
}

int DesktopServices::showAlert(const Alert& alert)
{
    if (!m_given.showAlert)
        m_given.showAlert = messageBoxes();
    return m_given.showAlert(alert);
}

} // namespace plenwick
