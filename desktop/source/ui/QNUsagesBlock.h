#ifndef QN_UI_QNUSAGESBLOCK_H
#define QN_UI_QNUSAGESBLOCK_H

#include "ui/QNMetadataBlock.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QNAddUsageDialog;
class QNMetadataTree;

// The list block of the usage records (category "Usage"), the twin of the limits list block:
// a one-line summary of the selected pictures and Add, which stores the entered record for
// every selected picture at once (Image::AddUsage); for one picture the new record's block
// comes first below this block and in the tree.
class QNUsagesBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    static constexpr int FullHeight = 80;

    // Full height 80, caption "UIBlockCaptionUsages", header buttons, the metadata view (or
    // the given parent) as parent.
    explicit QNUsagesBlock(QWidget* parent = nullptr);
    ~QNUsagesBlock() override;

    bool IsUnchanged() override { return true; }
    void SaveChanges() override {}
    void RevertChanges() override {}
    bool IsContainer() const override { return true; }
    int CreateFields(int top) override;
    void ApplyEditable() override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;
    QString OnToolTipText(QWidget* tool) override;

    void UpdateCaption();
    // Runs the add dialog and stores the entered record for every selected picture.
    void OnAdd();

    QLabel* Summary() const { return m_summary; }
    QPushButton* AddButton() const { return m_add; }

    // The explorer's refresh for one selected picture: a usage block per record of the
    // picture, in list order, hung below the tree's Usage item (nothing without that item).
    static void AppendBlocksOf(Image* image, QNMetadataTree* tree);

    // Runs the add dialog modally (true on OK); tests answer it instead.
    using DialogRunner = std::function<bool(QNAddUsageDialog& dialog)>;
    static DialogRunner SetDialogRunner(DialogRunner runner);

private:
    // The command's steps; failures of the catalogue pass out as exceptions.
    void Add();
    QLabel* m_summary = nullptr;
    QPushButton* m_add = nullptr;
};

#endif
