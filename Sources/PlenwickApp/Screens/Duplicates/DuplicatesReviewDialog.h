#pragma once
// The review of the ticked copies before they go to the Trash: a window-modal dialog, 600 wide,
// inset 24 with 16 between its blocks: the question, the sentence that one copy always stays,
// the paths in report order (scrolling within 240, each whole on as many lines as it takes, broken
// after a "/"; one stop of the keyboard, walked path by path with the arrows, each read to a
// reader and copied with Ctrl+C; only the paths near the view are made, so thousands of copies
// open at once), then "Cancel" and "Move to Trash". It only reports the user's answer; the
// screen acts on it. Shown with open(), never exec(), so the event loop and the screen's running
// work go on. "Move to Trash" accepts it; "Cancel" and Escape reject it. A reader meets a dialog named after the
// question that announces the sentence under it, with the keyboard on "Cancel". GUI thread only.
//
// Children by objectName: "reviewTitle", "reviewPaths" (the KeyboardList) with a "reviewPath"
// (PathText) per copy made, "reviewCancelButton", "moveToTrashButton".

#include <QDialog>
#include <QStringList>

namespace plenwick {

class KeyboardList;
class ScrollIfNeeded;

class DuplicatesReviewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;
    static constexpr int kInset = 24;
    static constexpr int kSpacing = 16;
    static constexpr int kListHeight = 240;
    // Around each path inside its row.
    static constexpr int kRowInset = 3;

    explicit DuplicatesReviewDialog(const QStringList& paths, QWidget* parent = nullptr);

    ScrollIfNeeded* list() const { return m_list; }
    KeyboardList* paths() const { return m_paths; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScrollIfNeeded* m_list;
    KeyboardList* m_paths;
};

} // namespace plenwick
