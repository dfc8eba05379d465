#include "DesignSystem/TextMenu.h"

#include <QCoreApplication>
#include <QMenu>

namespace plenwick::TextMenu {

void exec(QWidget* owner, const QPoint& globalPos, bool canCopy, const std::function<void()>& copy, bool canSelectAll,
          const std::function<void()>& selectAll)
{
    // The words of Qt's own text menus, in the language Qt's translations give them.
    QMenu menu(owner);
    QAction* copying = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copying->setEnabled(canCopy);
    QObject::connect(copying, &QAction::triggered, owner, copy);
    QAction* all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    all->setEnabled(canSelectAll);
    QObject::connect(all, &QAction::triggered, owner, selectAll);
    menu.exec(globalPos);
}

} // namespace plenwick::TextMenu
