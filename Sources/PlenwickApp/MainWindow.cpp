/*
 * Builds the main window with a placeholder label as its centre, sizes and centres it on its
 * screen, announces title changes to assistive technologies, and can pass closing on to a handler
 * that decides what happens instead.
 */
#include "MainWindow.h"

#include "SheetPresenter.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>

namespace plenwick {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), m_sheets(new SheetPresenter(this))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Plenwick"));
    setMinimumSize(minimumSize);
    auto* label = new QLabel(QStringLiteral("Plenwick"), this);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(28);
    label->setFont(font);
    setCentralWidget(label);
    const QScreen* screen = this->screen();
    // Without a screen, the default size at the origin is used, which places the frame at (0, 0).
    setGeometry(placement(screen ? screen->availableGeometry() : QRect(QPoint(0, 0), defaultSize)));
}

QRect MainWindow::placement(const QRect& available)
{
    const QSize size = defaultSize.boundedTo(available.size());
    QRect frame(QPoint(0, 0), size);
    // With 1440 × 900 available at the origin, the size stays 1280 × 820 and the top-left corner
    // lands at (80, 40).
    frame.moveCenter(available.center());
    return frame;
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) {
        // Qt changes the window's name for readers without saying so.
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeHandler) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The close is refused here; the handler alone decides whether and when the window goes.
    event->ignore();
    m_closeHandler();
}

} // namespace plenwick
