#pragma once
// What the projects screen shows when the last scan found no project folder at all: a title, a
// sentence on what to do, and the way to the settings where the project folders are chosen,
// in a leading column centred vertically in at least 320 pixels of height. The button only
// emits chooseFolders(); the screen moves the route. It starts no scan. GUI thread only.
//
// Children by objectName: "noProjectsTitle", "noProjectsDescription", "chooseProjectFolders".

#include <QWidget>

namespace plenwick {

class AccentButton;

class ProjectsEmptyState : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 320;
    static constexpr int kSpacing = 8;
    static constexpr int kDescriptionWidth = 620;

    explicit ProjectsEmptyState(QWidget* parent = nullptr);

    AccentButton* chooseButton() const { return m_choose; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void chooseFolders();

private:
    QWidget* m_column;
    AccentButton* m_choose;
};

} // namespace plenwick
