#ifndef QN_UI_QNGROUPSSETTINGSPAGE_H
#define QN_UI_QNGROUPSSETTINGSPAGE_H

#include "controls/QNPropertyPage.h"

#include <functional>

namespace QN {
class Group;
}

class QListWidget;
class QNGroupDialog;

// Second page of the settings sheet: every group of the catalogue, sorted by name (ignoring
// case), with Add, Edit and Delete. Each operation goes to the catalogue at once through the
// image manager and is followed by RefreshAllPanels; OK, Apply and Cancel of the sheet change
// nothing more, and no operation marks the page modified. Delete of a group that pictures use
// asks first, naming how many; it leaves the group's pictures in the catalogue. A failure is shown in a box and the list is filled again
// from the image manager, so that it shows what the catalogue holds.
class QNGroupsSettingsPage : public QNPropertyPage {
    Q_OBJECT

public:
    static constexpr int LabelId = 20078;
    static constexpr int ListId = 20079;
    static constexpr int DeleteId = 20080;
    static constexpr int EditId = 20081;
    static constexpr int AddId = 20082;

    // Runs the group dialog modally; true when it ended with OK. Tests install their own; an
    // empty runner brings the modal run back.
    using DialogRunner = std::function<bool(QNGroupDialog& dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

    QNGroupsSettingsPage();
    ~QNGroupsSettingsPage() override;

    void OnAddGroup();
    void OnEditGroup();
    void OnDeleteGroup();

    QListWidget* List() const { return m_list; }
    static QN::Group* GroupOf(const QVariant& data);

protected:
    void OnInitDialog() override;

private:
    void FillList();
    void UpdateButtons();
    void AddEntry(QN::Group* group);
    void ClearSelection();
    static bool RunDialog(QNGroupDialog& dialog);
    // Runs an operation; a failure is shown and the list refilled.
    template <class F>
    void Guarded(F&& operation);

    QListWidget* m_list = nullptr;
};

#endif
