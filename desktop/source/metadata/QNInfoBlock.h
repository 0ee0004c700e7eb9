#ifndef QN_UI_QNINFOBLOCK_H
#define QN_UI_QNINFOBLOCK_H

#include "metadata/QNMetadataBlock.h"

class QLabel;

// A caption with one centred text below it: the root's block, shown when no data-element
// category is active. Always unchanged.
class QNInfoBlock : public QNMetadataBlock {
    Q_OBJECT

public:
    // Full height 80 (81 once shown), header buttons, the metadata view as parent.
    QNInfoBlock(const QString& caption, const QString& text);

    bool IsUnchanged() override { return true; }
    void SaveChanges() override {}
    void RevertChanges() override {}
    void ApplyEditable() override {}
    int CreateFields(int top) override;
    void OnSize(int cx, int cy) override;
    void OnDestroy() override;

    const QString& GetText() const { return m_text; }
    QLabel* TextStatic() const { return m_textStatic; }

private:
    QString m_text;
    QLabel* m_textStatic = nullptr;
};

#endif
