#pragma once
// The last step before a clean-up removes anything: the total ("Remove 12.4 GB from this
// Mac?"), how many findings across how many tools, the complete list grouped by module with the
// exact paths or command line each one acts on (selectable, control characters escaped) and how
// each goes (deleted, to the Trash, by its tool), the guarantees that apply, the warranty note,
// and "Cancel" (back to no clean phase) and "Remove" (the model's performClean(); the sheet
// never closes itself). While the settings cannot be trusted (AppModel.preferencesSoundness)
// it says why above the buttons, naming the file, and Remove stays disabled. It opens with the
// keyboard on Remove (on Cancel while Remove cannot act); Return presses the button the keyboard
// is on, Remove by default, and only as a fresh press, never a key held down before the sheet
// opened; Escape cancels (through the sheet's presenter). A reader meets it as a dialog named
// after its question, the title, that announces the subtitle. It reads the model and follows its
// phases and gate. GUI thread only.
//
// The list is one stop of the keyboard (a KeyboardList named "What goes"): Tab reaches it from
// Remove or Cancel, the arrows, Page Up and Down, Home and End walk and scroll it, and a reader
// hears each group and finding the keyboard stops on (a finding with how it goes and its paths
// or command, which Ctrl+C copies). Its rows are made as they come near its view, so that
// thousands of findings open as quickly as a few.
//
// Children by objectName: "ConfirmSheet", "confirmTitle", "confirmSubtitle", "confirmList"
// (the ScrollIfNeeded) holding "confirmRows" (the KeyboardList) with "groupHeader.<module>" and
// "itemRow.<id>" rows ("itemPaths", "itemConsequence"), "guarantee.<symbol>", "warrantyNote",
// "settingsProblem", "cancelButton", "removeButton".

#include "Screens/CleanFlow/SheetFrame.h"

namespace plenwick {

class AccentButton;
class AppModel;
class KeyboardList;
class ScrollIfNeeded;
class StyledLabel;

class ConfirmSheet : public SheetFrame {
    Q_OBJECT
public:
    static constexpr int kListMaxHeight = 200;

    explicit ConfirmSheet(AppModel& model, QWidget* parent = nullptr);

    ScrollIfNeeded* list() const { return m_list; }
    // The list's rows, which the keyboard walks.
    KeyboardList* rows() const { return m_rows; }

private:
    void refreshRemove();

    AppModel& m_model;
    ScrollIfNeeded* m_list;
    KeyboardList* m_rows;
    StyledLabel* m_settingsProblem;
    AccentButton* m_cancel;
    AccentButton* m_remove;
};

} // namespace plenwick
