// Every road by which the user saves the edits of the element blocks (person, event, location,
// other, comment) stores them in the catalogue at once: each block's Save, Ctrl+S, Edit > Save,
// the explorer's save all, and Yes to the save question when the selection changes, the mode is
// left (Done, or another mode) or the window is closed. The catalogue is read back from the file by the sqlite3 shell,
// as the next start after a kill would read it.

#include "commands/CommandsFixture.h"

#include "commands/QNCommandDispatcher.h"
#include "commands/QNCommandIds.h"
#include "controls/QNIconButton.h"
#include "elements/QNElementTextBlock.h"
#include "explorer/QNMetadataExplorer.h"
#include "model/elements/Element.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNExplorerHeaderBar.h"
#include "metadata/QNMetadataView.h"
#include "tray/QNImageTray.h"

#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <string>
#include <vector>

namespace {

using QNCommandsTest::CommandsFixture;

// One element of each kind, with the column its first multi-line field is stored in.
struct Kind {
    int type;
    const char* table;
    const char* column;
};
constexpr Kind Kinds[] = {{0, "QNPersonElement", "seen"},
                          {1, "QNEventElement", "seen"},
                          {2, "QNLocationElement", "seen"},
                          {3, "QNOtherElement", "seen"},
                          {4, "QNCommentElement", "commentText"}};
constexpr int English = 38;

enum class Road { BlockButtons, CtrlS, EditMenuSave, SaveAll, YesOnSelectionChange, YesOnDone, YesOnModeSwitch, YesOnClose };

std::string RoadName(const ::testing::TestParamInfo<Road>& info)
{
    static const char* const names[] = {"BlockButtons", "CtrlS",     "EditMenuSave",    "SaveAll",
                                        "YesOnSelectionChange", "YesOnDone", "YesOnModeSwitch", "YesOnClose"};
    return names[static_cast<int>(info.param)];
}

class ElementSavePathsTest : public CommandsFixture, public ::testing::WithParamInterface<Road> {
protected:
    // A picture with one stored element of each kind (ids 100 + kind), and a second picture.
    void MakePictures()
    {
        m_id = Picture()->GetImageId();
        m_other = Picture()->GetImageId();
        std::string sql;
        for (const Kind& kind : Kinds) {
            const std::string element = std::to_string(ElementId(kind));
            sql += "INSERT INTO QNElement (elementId, imageId, type) VALUES (" + element + ", " +
                   std::to_string(m_id) + ", " + std::to_string(kind.type) + ");";
            sql += std::string("INSERT INTO ") + kind.table + " (elementId, languageLabel, " + kind.column +
                   ") VALUES (" + element + ", " + std::to_string(English) + ", 'stored');";
        }
        Sql(sql);
        // Read again with the elements.
        ImageManager::ResetInstance();
    }

    static long ElementId(const Kind& kind) { return 100 + kind.type; }

    std::string Stored(const Kind& kind) const
    {
        return Sql(std::string("SELECT ") + kind.column + " FROM " + kind.table + " WHERE elementId = " +
                   std::to_string(ElementId(kind)) + " AND languageLabel = " + std::to_string(English) + ";");
    }

    static QString Typed(const Kind& kind) { return QStringLiteral("typed into kind %1").arg(kind.type); }

    // Catalogue mode with the picture selected and the Elements item shown: the five blocks.
    std::vector<QNElementTextBlock*> ShowElementBlocks()
    {
        Switch(3);
        QNImageTray* tray = QNImageTray::Instance();
        QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
        EXPECT_NE(tray, nullptr);
        EXPECT_NE(explorer, nullptr);
        if (!tray || !explorer)
            return {};
        tray->AddImageWithThumbnail(Manager().GetImageById(m_id), false);
        tray->AddImageWithThumbnail(Manager().GetImageById(m_other), false);
        tray->SetSelected(0, true);
        explorer->Refresh();
        QNMetadataTree* tree = explorer->GetTree();
        tree->setCurrentItem(tree->ElementsItem());
        Settle();
        std::vector<QNElementTextBlock*> blocks;
        for (QNMetadataBlock* block : explorer->GetView()->ShownBlocks())
            if (auto* element = dynamic_cast<QNElementTextBlock*>(block))
                blocks.push_back(element);
        return blocks;
    }

    // The first multi-line field of the block (seen, or the comment text).
    static QPlainTextEdit* FirstEdit(const QNElementTextBlock& block)
    {
        for (const QNElementTextBlock::Field& field : block.Fields())
            if (field.edit)
                return field.edit;
        return nullptr;
    }

    static QAction* EditMenuSave(QNMainFrame& frame, QMenu** menuOut)
    {
        for (QAction* popup : frame.menuBar()->actions())
            if (QMenu* menu = popup->menu())
                for (QAction* a : menu->actions())
                    if (QNCommandDispatcher::CommandId(a) == QNCommand::Save) {
                        *menuOut = menu;
                        return a;
                    }
        return nullptr;
    }

    long m_id = 0;
    long m_other = 0;
};

TEST_P(ElementSavePathsTest, WhatWasSavedIsInTheCatalogueAtOnce)
{
    MakePictures();
    MakeFrame();
    const std::vector<QNElementTextBlock*> blocks = ShowElementBlocks();
    ASSERT_EQ(blocks.size(), std::size(Kinds));
    QPlainTextEdit* last = nullptr;
    for (QNElementTextBlock* block : blocks) {
        const int type = block->GetElement()->GetKind();
        QPlainTextEdit* edit = FirstEdit(*block);
        ASSERT_NE(edit, nullptr) << type;
        edit->setFocus();
        edit->setPlainText(Typed(Kinds[type]));
        last = edit;
    }
    Settle();
    QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
    ASSERT_FALSE(explorer->IsUnchanged());
    ASSERT_TRUE(frame->QueryCommand(QNCommand::Save).IsEnabled());

    Questions questions;
    switch (GetParam()) {
    case Road::BlockButtons:
        for (QNElementTextBlock* block : blocks) {
            ASSERT_TRUE(block->SaveButton()->isEnabled());
            block->SaveButton()->click();
        }
        break;
    case Road::CtrlS:
        QTest::keyClick(last, Qt::Key_S, Qt::ControlModifier);
        break;
    case Road::EditMenuSave: {
        QMenu* menu = nullptr;
        QAction* save = EditMenuSave(*frame, &menu);
        ASSERT_NE(save, nullptr);
        emit menu->aboutToShow();
        ASSERT_TRUE(save->isEnabled());
        save->trigger();
        break;
    }
    case Road::SaveAll:
        ASSERT_TRUE(explorer->GetHeaderBar()->SaveAllButton()->isEnabled());
        explorer->GetHeaderBar()->SaveAllButton()->click();
        break;
    case Road::YesOnSelectionChange:
        questions.answers = {QMessageBox::Yes};
        QNImageTray::Instance()->InvertSelection(true);
        break;
    case Road::YesOnDone:
        questions.answers = {QMessageBox::Yes, QMessageBox::Yes};
        EXPECT_TRUE(frame->ExecuteCommand(QNCommand::CatalogueDone));
        break;
    case Road::YesOnModeSwitch:
        questions.answers = {QMessageBox::Yes};
        EXPECT_TRUE(frame->ExecuteCommand(QNCommand::ModeBrowse));
        break;
    case Road::YesOnClose:
        questions.answers = {QMessageBox::Yes};
        frame->close();
        break;
    }
    Settle();

    const bool asked = GetParam() >= Road::YesOnSelectionChange;
    if (asked) {
        ASSERT_FALSE(questions.asked.empty());
        EXPECT_EQ(questions.asked.back().text, Label("UIExplorerConfirmSave"));
    } else {
        // Everything went grey without a question: nothing is left unsaved.
        EXPECT_TRUE(questions.asked.empty());
        EXPECT_TRUE(explorer->IsUnchanged());
        EXPECT_FALSE(explorer->GetHeaderBar()->SaveAllButton()->isEnabled());
        EXPECT_FALSE(frame->QueryCommand(QNCommand::Save).IsEnabled());
    }
    for (const Kind& kind : Kinds)
        EXPECT_EQ(Stored(kind), Typed(kind).toStdString()) << kind.table;
    EXPECT_FALSE(Manager().GetImageById(m_id)->IsDirty());
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, ElementSavePathsTest,
                         ::testing::Values(Road::BlockButtons, Road::CtrlS, Road::EditMenuSave, Road::SaveAll,
                                           Road::YesOnSelectionChange, Road::YesOnDone, Road::YesOnModeSwitch,
                                           Road::YesOnClose),
                         RoadName);

} // namespace
