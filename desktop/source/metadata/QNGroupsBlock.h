#ifndef QN_UI_QNGROUPSBLOCK_H
#define QN_UI_QNGROUPSBLOCK_H

#include "metadata/QNMetadataBlock.h"
#include "tray/QNSelectionLinkLoad.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

namespace QN {
class Group;
}

class QCheckBox;
class QLabel;
class QNGroupDialog;
class QPushButton;

// The catalogue's groups, one checkbox each, ticked when every selected picture is in the
// group; a group that only some pictures are in is unticked and shows the conflict icon. Save
// links or unlinks the clicked groups for every selected picture at once (the database is
// written straight away); a link that cannot be written or deleted is reported and the
// checkboxes then show what the catalogue holds. Add creates a group through the group dialog.
//
// A large selection's memberships are counted on a worker: until its answer arrives the boxes
// show what they showed last, and a box the user clicks meanwhile keeps the user's tick (Save
// writes it for the pictures selected then). An answer for an older selection is dropped.
class QNGroupsBlock : public QNMetadataBlock {
public:
    static constexpr int FirstGroupId = 50000;
    // A large selection is saved in slices of about TimeSlice's time (see SaveMembership),
    // the first of FirstSaveBatch pictures. Tests limit the pictures of a slice (none by
    // default); the previous limit.
    static constexpr std::size_t FirstSaveBatch = 1000;
    static constexpr std::size_t NoSaveSliceLimit = static_cast<std::size_t>(-1);
    static std::size_t SetSaveSlice(std::size_t pictures);

    struct GroupEntry {
        QN::Group* group = nullptr;
        QCheckBox* checkBox = nullptr;
        QLabel* conflictIcon = nullptr;
        bool someHave = false;
        bool someLack = false;
        bool changed = false;
        // Clicked since the last count began: the count's answer leaves the box as it is.
        bool held = false;
    };

    explicit QNGroupsBlock(QWidget* parent = nullptr);
    ~QNGroupsBlock() override;

    bool IsUnchanged() override;
    void SaveChanges() override;
    void RevertChanges() override;
    int CreateFields(int top) override;
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    void OnSaveButton() override;
    void OnRevertButton() override;
    QString OnToolTipText(QWidget* tool) override;

    // Counts the selection's memberships (a large selection on the worker) and shows them.
    void LoadMembership();
    // The worker's answer for the last selection has not arrived yet.
    bool IsLoading() const { return m_load.Loading(); }
    void OnGroupClicked(int id);
    void OnAddGroup();

    const std::vector<GroupEntry>& Entries() const { return m_entries; }
    QPushButton* AddButton() const { return m_addButton; }

    // How the group dialog is run (tests answer it); true for OK. The default runs it modally.
    using DialogRunner = std::function<bool(QNGroupDialog&)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

private:
    int CreateGroupCheckboxes(int top);
    // The checkbox (id FirstGroupId + index) and hidden icon of a group in row index.
    GroupEntry MakeEntry(QN::Group* group, int index);
    // Writes the clicked groups; false when some link could not be written or deleted.
    bool SaveMembership();
    // The slow way of one group, when the write of all pictures at once failed.
    // One transaction for the pictures; when it is refused, picture by picture.
    void SaveSlicePart(const GroupEntry& entry, bool ticked, const std::vector<Image*>& images, int& failures,
                       QString& detail);
    void SaveOneByOne(const GroupEntry& entry, bool ticked, const std::vector<Image*>& images, int& failures,
                      QString& detail);
    void FreeEntries();
    // Starts the worker's count of the selection's memberships; its answer shows them.
    void StartCount();
    // Shows the number of pictures of each group (by id) among a selection of that many.
    void ShowMembership(const std::unordered_map<long, std::size_t>& members, std::size_t pictures);

    std::vector<GroupEntry> m_entries;
    QPushButton* m_addButton = nullptr;
    int m_rowsTop = 0;
    // What the boxes show, kept to be shown while a new selection is counted.
    std::unordered_map<long, std::size_t> m_shownMembers;
    std::size_t m_shownPictures = 0;
    QNSelectionLinkLoad m_load{this};
};

#endif
