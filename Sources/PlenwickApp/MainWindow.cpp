#include "MainWindow.h"

#include <QLabel>

namespace plenwick {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Plenwick"));
    resize(1280, 820);
    setMinimumSize(1060, 680);
    auto* label = new QLabel(QStringLiteral("Plenwick"), this);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(28);
    label->setFont(font);
    setCentralWidget(label);
}

} // namespace plenwick
