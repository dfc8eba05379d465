#pragma once
// The program's one main window ("main"). Owned by main(); lives on the GUI thread.

#include <QMainWindow>

namespace plenwick {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace plenwick
