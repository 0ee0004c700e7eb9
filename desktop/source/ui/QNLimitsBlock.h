#ifndef QN_UI_QNLIMITSBLOCK_H
#define QN_UI_QNLIMITSBLOCK_H

#include "ui/QNMetadataBlock.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QNAddLimitDialog;
class QNMetadataTree;

// The list block of the usage limits (category "Limit"): a one-line summary of the selected
// pictures and Add. The metadata tree owns it as one of its fixed blocks; its item carries the
// limit blocks of the one selected picture, which the view shows below it. Add stores the new
// limit of every selected picture at once (Image::AddLimit); for one picture the new limit's
// block comes first below this block and in the tree.
class QNLimitsBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    static constexpr int FullHeight = 80;

    // Full height 80, caption "UIBlockCaptionLimits", header buttons, the metadata view (or
    // the given parent) as parent.
    explicit QNLimitsBlock(QWidget* parent = nullptr);
    ~QNLimitsBlock() override;

    // Nothing to save or revert here: limits are added and deleted at once.
    bool IsUnchanged() override { return true; }
    void SaveChanges() override {}
    void RevertChanges() override {}
    bool IsContainer() const override { return true; }
    int CreateFields(int top) override;
    // The Add button is offered only while editable.
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    // The summary of the tray's selection: nothing, several pictures, or whether the one
    // picture has limits.
    void UpdateCaption();
    // Runs the add dialog and stores the entered limit for every selected picture.
    void OnAdd();

    QLabel* Summary() const { return m_summary; }
    QPushButton* AddButton() const { return m_add; }

    // The explorer's refresh for one selected picture: a limit block per limit of the
    // picture, in list order, hung below the tree's Limit item (nothing without that item).
    static void AppendBlocksOf(Image* image, QNMetadataTree* tree);

    // Runs the add dialog modally (true on OK); tests answer it instead. An empty runner
    // brings the real dialog back; the previous runner is returned.
    using DialogRunner = std::function<bool(QNAddLimitDialog& dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

    // The layout both list blocks share: block width min(cx, 400), the summary from left 10
    // to 10 short of the right edge, the Add button 60 from the right edge.
    static void PlaceListControls(QNMetadataBlock& block, QLabel* summary, QWidget* add, int cx);
    // The fields both list blocks share: the Add button and the centred summary; returns the
    // bottom (top + 45).
    static int CreateListControls(QNMetadataBlock& block, int top, QLabel*& summary, QPushButton*& add);

private:
    // The command's steps; failures of the catalogue pass out as exceptions.
    void Add();
    QLabel* m_summary = nullptr;
    QPushButton* m_add = nullptr;
};

#endif
