#ifndef QN_TESTS_LIMITS_LIMITSFIXTURE_H
#define QN_TESTS_LIMITS_LIMITSFIXTURE_H

// The metadata fixture's catalogue (pictures 1, 2, 3), tray and explorer, with helpers to hang
// the limit and usage blocks of the one selected picture into the tree as the explorer's
// refresh does, to show an item's blocks, and to type into date and time fields.

#include "model/definitions/EnumerationOption.h"
#include "model/records/Limit.h"
#include "model/records/Usage.h"
#include "metadata/MetadataFixture.h"
#include "controls/QNDateTimeCtrl.h"
#include "controls/QNDigitEdit.h"
#include "limits/QNLimitBlock.h"
#include "limits/QNLimitsBlock.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNMetadataView.h"
#include "limits/QNUsageBlock.h"
#include "limits/QNUsagesBlock.h"

#include <QTest>

#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace QNLimitsTest {

using namespace QNMetadataTest;

class LimitsFixture : public MetadataFixture {
protected:
    void TearDown() override
    {
        QNLimitsBlock::SetDialogRunner({});
        QNUsagesBlock::SetDialogRunner({});
        MetadataFixture::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QNMetadataTree* Tree() { return explorer->GetTree(); }
    QNMetadataView* View() { return explorer->GetView(); }
    QNLimitsBlock* Limits() { return static_cast<QNLimitsBlock*>(Tree()->GetLimitsBlock()); }
    QNUsagesBlock* Usages() { return static_cast<QNUsagesBlock*>(Tree()->GetUsagesBlock()); }

    // Tray of 1, 2, 3 with the given selection, the explorer over it, its window active.
    void Open(const std::vector<int>& selected, bool editable = true)
    {
        FillAndConnect();
        MakeTray({1, 2, 3}, selected);
        MakeExplorer(editable);
        explorer->activateWindow();
        (void)QTest::qWaitForWindowActive(explorer.get(), 2000);
    }

    // The per-picture limit and usage items of the one selected picture, as the refresh makes
    // them, then the blocks of the item shown.
    void Show(QTreeWidgetItem* item)
    {
        const std::vector<Image*> images = tray->SelectedImages();
        if (images.size() == 1 && Tree()->LimitItem() && Tree()->LimitItem()->childCount() == 0 &&
            Tree()->UsageItem() && Tree()->UsageItem()->childCount() == 0) {
            QNLimitsBlock::AppendBlocksOf(images.front(), Tree());
            QNUsagesBlock::AppendBlocksOf(images.front(), Tree());
        }
        Tree()->setCurrentItem(item);
        Pump();
        View()->ShowBlocks(Tree()->GetSelectedBlocks());
        Pump();
    }

    template <class T>
    std::vector<T*> ShownOf()
    {
        std::vector<T*> out;
        for (QNMetadataBlock* b : View()->ShownBlocks())
            if (auto* t = dynamic_cast<T*>(b))
                out.push_back(t);
        return out;
    }

    std::vector<QString> ChildTexts(QTreeWidgetItem* item)
    {
        std::vector<QString> out;
        for (int i = 0; i < item->childCount(); ++i)
            out.push_back(item->child(i)->text(0));
        return out;
    }

    // Types into a field of a date or time control and leaves it for another widget (the
    // check of a field being left runs); answers whether the field was accepted.
    bool Enter(QNDigitEdit* field, const char* text, QWidget* elsewhere)
    {
        Type(field, text);
        elsewhere->setFocus();
        Pump();
        return !field->IsInvalid();
    }

    // Types without leaving the field.
    void Type(QNDigitEdit* field, const char* text)
    {
        field->setFocus();
        Pump();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        Pump();
    }

    // The option of a field's list with that DBCode.
    static EnumerationOption* Option(const char* fieldKey, int dbCode)
    {
        for (EnumerationOption* o : *XercesDataElementManager::Instance().OptionsOfFieldKey(fieldKey))
            if (o->GetDBCode() == dbCode)
                return o;
        return nullptr;
    }

    static int PromptCount(const std::vector<std::string>& prompts, const char* key)
    {
        int n = 0;
        for (const std::string& p : prompts)
            n += p == Label(key);
        return n;
    }
};

} // namespace QNLimitsTest

#endif
