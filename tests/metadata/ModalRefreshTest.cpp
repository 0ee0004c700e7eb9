// A refresh of the panels that arrives while a handler of the metadata pane has a box, a dialog
// or a menu open (the folder watcher saw the picture saved by another program): the block that
// asked stays, with its window, until the box has closed and its handler has returned; then
// the refresh runs. Each site answers its box through the test seam and fires the refresh from
// inside it.

#include "MetadataFixture.h"

#include "model/definitions/LanguageDefinition.h"
#include "model/elements/PersonElement.h"
#include "controls/QNDateTimeCtrl.h"
#include "controls/QNDigitEdit.h"
#include "elements/QNAddElementDialog.h"
#include "elements/QNElementsBlock.h"
#include "elements/QNPersonBlock.h"
#include "explorer/QNMetadataTree.h"
#include "limits/QNLimitBlock.h"
#include "limits/QNUsageBlock.h"
#include "metadata/QNBlockModalScope.h"
#include "metadata/QNGeneralBlock.h"
#include "metadata/QNMetadataView.h"
#include "tray/QNRefreshablePanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>

namespace QNMetadataTest {
namespace {

class ModalRefreshTest : public MetadataFixture {
public:
    // Picture 1: a person in English and German, a limit and a usage; picture 2 plain. German
    // and French are active content languages.
    void Open()
    {
        for (const char* code : {"33\" Locale=\"de\"", "48\" Locale=\"fr\""}) {
            const fs::path file = File("QNDataElements.xml");
            std::string text = QNTest::ReadFile(file);
            const std::string from = std::string("Active=\"false\" DBCode=\"") + code;
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, from.size(), std::string("Active=\"true\" DBCode=\"") + code);
            QNTest::WriteFile(file, text);
        }
        ResetStores();
        Sql("INSERT INTO QNElement (elementId, imageId, type) VALUES (10, 1, 0);"
            "INSERT INTO QNPersonElement VALUES (10, 38, '', 'Ann', 'seen en', ''), "
            "(10, 33, '', 'Ann', 'seen de', '');"
            "INSERT INTO QNLimit (limitId, imageId, startDate, stopDate, description, typeLabel) "
            "VALUES (1, 1, 20010503, 20011231, 'old', 0);"
            "INSERT INTO QNUsage (usageId, imageId, username, usageDate, usageTime, method) "
            "VALUES (1, 1, 'me', 20010503, 102030, 'print');");
        FillAndConnect();
        MakeTray({1, 2}, {0});
        MakeExplorer();
        explorer->activateWindow();
        (void)QTest::qWaitForWindowActive(explorer.get(), 2000);
        ASSERT_EQ(Root(), QStringLiteral("Image #1"));
    }

    void TearDown() override
    {
        QNAddElementDialog::SetRunner({});
        QNMetadataBlock::SetMenuChooser({});
        MetadataFixture::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QNMetadataTree* Tree() { return explorer->GetTree(); }
    QString Root() { return Tree()->RootItem()->text(0); }
    QNPersonBlock* Person()
    {
        QTreeWidgetItem* elements = Tree()->ElementsItem();
        return elements && elements->childCount() > 0
                   ? dynamic_cast<QNPersonBlock*>(QNMetadataTree::BlockOf(elements->child(0)))
                   : nullptr;
    }
    QNMetadataBlock* FirstChildBlock(QTreeWidgetItem* item)
    {
        return item && item->childCount() > 0 ? QNMetadataTree::BlockOf(item->child(0)) : nullptr;
    }

    // What the folder watcher does while the box is open: the tray changed, every panel is
    // refreshed, and the events of the box's loop arrive. The first box only.
    void RefreshInside()
    {
        if (++boxes > 1)
            return;
        Select({1});
        RefreshAllPanels();
        Pump();
        during.alive = !watched.isNull();
        during.window = watched && watched->HasWindow();
        during.shown = watched && explorer->GetView()->IndexOfBlock(watched) <
                                      static_cast<int>(explorer->GetView()->ShownBlocks().size());
        during.root = Root();
    }

    // Answers every box with the answer and fires the refresh from inside the first.
    std::unique_ptr<QNPrompt::ScopedHandler> AnswerBoxes(QMessageBox::StandardButton answerWith)
    {
        return std::make_unique<QNPrompt::ScopedHandler>([this, answerWith](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            RefreshInside();
            return r.buttons.testFlag(answerWith) ? answerWith : QMessageBox::Ok;
        });
    }

    // The add element dialog: the refresh inside, then French with a text, and OK.
    void AnswerAddDialog()
    {
        QNAddElementDialog::SetRunner([this](QNAddElementDialog& d) {
            RefreshInside();
            d.InitDialog();
            const QString french =
                QString::fromStdString(XercesDataElementManager::Instance().LanguageByLocale("fr")->GetLabelText());
            for (int i = 0; i < d.LanguageList()->count(); ++i)
                if (d.LanguageList()->item(i)->text() == french)
                    d.LanguageList()->setCurrentRow(i);
            d.SeenEdit()->setPlainText(QStringLiteral("vu"));
            d.accept();
            return d.result() == QDialog::Accepted;
        });
    }

    struct During {
        bool alive = false;
        bool window = false;
        bool shown = false;
        QString root;
    } during;
    int boxes = 0;
    QPointer<QNMetadataBlock> watched;
};

struct Site {
    const char* name;
    QMessageBox::StandardButton answer;
    // The block whose handler opens the box (shown in the view).
    std::function<QNMetadataBlock*(ModalRefreshTest&)> block;
    // Prepares and runs the handler.
    std::function<void(ModalRefreshTest&, QNMetadataBlock*)> run;
    // What reached the catalogue once the refresh has stored the pictures.
    const char* sql;
    const char* stored;
};

void PrintTo(const Site& site, std::ostream* os) { *os << site.name; }

void TypeSeen(QNPersonBlock* b, const char* text)
{
    ASSERT_NE(b->Edit(QNPersonBlock::SeenId), nullptr);
    b->Edit(QNPersonBlock::SeenId)->setPlainText(QString::fromUtf8(text));
}

void PickLanguage(QNPersonBlock* b, const char* locale)
{
    QComboBox* choice = b->LanguageChoice();
    ASSERT_NE(choice, nullptr);
    const QString text =
        QString::fromStdString(XercesDataElementManager::Instance().LanguageByLocale(locale)->GetLabelText());
    choice->setCurrentIndex(choice->findText(text));
    emit choice->activated(choice->currentIndex());
}

const Site kSites[] = {
    {"DeleteElement", QMessageBox::Yes, [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.Person(); },
     [](ModalRefreshTest&, QNMetadataBlock* b) { static_cast<QNPersonBlock*>(b)->DeleteElement(); },
     "SELECT COUNT(*) FROM QNElement; SELECT COUNT(*) FROM QNPersonElement;", "0\n0"},
    {"LanguageSwitch", QMessageBox::Yes, [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.Person(); },
     [](ModalRefreshTest&, QNMetadataBlock* b) {
         auto* person = static_cast<QNPersonBlock*>(b);
         TypeSeen(person, "typed");
         PickLanguage(person, "de");
     },
     "SELECT seen FROM QNPersonElement ORDER BY languageLabel;", "seen de\ntyped"},
    {"RemoveLanguage", QMessageBox::Yes, [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.Person(); },
     [](ModalRefreshTest&, QNMetadataBlock* b) { static_cast<QNPersonBlock*>(b)->RemoveLanguage(); },
     "SELECT languageLabel FROM QNPersonElement;", "33"},
    {"AddLanguage", QMessageBox::Ok, [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.Person(); },
     [](ModalRefreshTest& t, QNMetadataBlock* b) {
         t.AnswerAddDialog();
         static_cast<QNPersonBlock*>(b)->AddLanguage();
     },
     "SELECT seen FROM QNPersonElement WHERE languageLabel = 48;", "vu"},
    {"AddElement", QMessageBox::Ok,
     [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.Tree()->GetElementsBlock(); },
     [](ModalRefreshTest& t, QNMetadataBlock* b) {
         t.AnswerAddDialog();
         static_cast<QNElementsBlock*>(b)->OnAddElement();
     },
     // Added to the picture selected when the dialog closed.
     "SELECT imageId FROM QNElement ORDER BY elementId;", "1\n2"},
    {"InvalidDate", QMessageBox::Ok,
     [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.Tree()->GetGeneralBlock(); },
     [](ModalRefreshTest&, QNMetadataBlock* b) {
         auto* general = static_cast<QNGeneralBlock*>(b);
         // A month that is none, typed and not left: Save checks it.
         QNDigitEdit* month = general->DateControl()->SecondField();
         month->setFocus();
         month->selectAll();
         QTest::keyClick(month, Qt::Key_Backspace);
         QTest::keyClicks(month, "13");
         Pump();
         general->OnSaveButton();
     },
     "SELECT creationDate FROM QNImage WHERE imageId = 1;", "20010503"},
    {"DeleteLimit", QMessageBox::Yes,
     [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.FirstChildBlock(t.Tree()->LimitItem()); },
     [](ModalRefreshTest&, QNMetadataBlock* b) { static_cast<QNLimitBlock*>(b)->OnDelete(); },
     "SELECT COUNT(*) FROM QNLimit;", "0"},
    {"DeleteUsage", QMessageBox::Yes,
     [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.FirstChildBlock(t.Tree()->UsageItem()); },
     [](ModalRefreshTest&, QNMetadataBlock* b) { static_cast<QNUsageBlock*>(b)->OnDelete(); },
     "SELECT COUNT(*) FROM QNUsage;", "0"},
    {"BlockMenu", QMessageBox::Ok, [](ModalRefreshTest& t) -> QNMetadataBlock* { return t.Person(); },
     [](ModalRefreshTest& t, QNMetadataBlock* b) {
         QNMetadataBlock::SetMenuChooser([&t](QNMetadataBlock&, const QPoint&) {
             t.RefreshInside();
             return QNMetadataBlock::CollapseCommand;
         });
         b->ShowContextMenu(QPoint(0, 0));
         // The block that asked is still there and collapsed.
         ASSERT_TRUE(t.watched);
         EXPECT_TRUE(b->IsCollapsed());
     },
     "SELECT COUNT(*) FROM QNElement;", "1"},
};

class ModalSiteTest : public ModalRefreshTest, public ::testing::WithParamInterface<Site> {};

TEST_P(ModalSiteTest, RefreshWaitsUntilTheBoxHasClosed)
{
    const Site& site = GetParam();
    Open();
    QNMetadataBlock* block = site.block(*this);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(block->HasWindow());
    watched = block;
    const auto boxesAnswered = AnswerBoxes(site.answer);

    site.run(*this, block);
    ASSERT_GE(boxes, 1);
    // While the box was open the block kept its window and its place; nothing was refreshed.
    EXPECT_TRUE(during.alive);
    EXPECT_TRUE(during.window);
    EXPECT_TRUE(during.shown);
    EXPECT_EQ(during.root, QStringLiteral("Image #1"));
    EXPECT_FALSE(QNBlockModalScope::IsAnyOpen());

    // Once the handler has returned the refresh runs and stores what the handler changed.
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
    EXPECT_EQ(Root(), QStringLiteral("Image #2"));
    EXPECT_EQ(Sql(site.sql), site.stored);
}

INSTANTIATE_TEST_SUITE_P(Sites, ModalSiteTest, ::testing::ValuesIn(kSites),
                         [](const ::testing::TestParamInfo<Site>& info) { return info.param.name; });

TEST_F(ModalRefreshTest, RefreshDuringTheSaveQuestionWaitsAndTheEditsAreStored)
{
    Open();
    QNGeneralBlock* general = Tree()->GetGeneralBlock();
    QLineEdit* latitude = general->RowEdit(QNGeneralBlock::RowLatitude);
    ASSERT_NE(latitude, nullptr);
    latitude->selectAll();
    QTest::keyClicks(latitude, "7");
    Pump();
    ASSERT_FALSE(explorer->IsUnchanged());
    watched = general;
    const auto boxesAnswered = AnswerBoxes(QMessageBox::Yes);

    // The user picks picture 2: the save question, and the watcher's refresh inside it.
    Select({1});
    RefreshAllPanels();
    EXPECT_EQ(prompts, std::vector<std::string>{Label("UIExplorerConfirmSave")});
    EXPECT_TRUE(during.window);
    EXPECT_EQ(Sql("SELECT latitude FROM QNImage WHERE imageId = 1;"), "7.0");
    Pump();
    EXPECT_EQ(Root(), QStringLiteral("Image #2"));
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(ModalRefreshTest, TreeSelectionDuringABoxWaitsAsWell)
{
    Open();
    QNPersonBlock* person = Person();
    ASSERT_NE(person, nullptr);
    bool windowDuring = false;
    QNPrompt::ScopedHandler no([&](const QNPrompt::Request&) {
        // A tree selection change posted before the box arrives in its loop.
        Tree()->setCurrentItem(Tree()->GeneralItem());
        Pump();
        windowDuring = person->HasWindow();
        return QMessageBox::No;
    });
    person->RemoveLanguage();
    EXPECT_TRUE(windowDuring);
    EXPECT_TRUE(person->HasWindow());
    Pump();
    EXPECT_FALSE(person->HasWindow());
    EXPECT_EQ(explorer->GetView()->ShownBlocks(),
              std::vector<QNMetadataBlock*>{Tree()->GetGeneralBlock()});
}

TEST_F(ModalRefreshTest, ScopesNestAndTheWaitingRefreshRunsOnce)
{
    Open();
    int runs = 0;
    {
        QNBlockModalScope outer;
        {
            QNBlockModalScope inner;
            QNBlockModalScope::WhenClosed(explorer.get(), [&runs] { ++runs; });
        }
        // A later request for the same window replaces the waiting one.
        QNBlockModalScope::WhenClosed(explorer.get(), [&runs] { runs += 10; });
        Pump();
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 0);
    Pump();
    EXPECT_EQ(runs, 10);
}

TEST_F(ModalRefreshTest, GoneTellsADeletedBlockOrItsDestroyedWindow)
{
    Open();
    QNPersonBlock* person = Person();
    ASSERT_NE(person, nullptr);
    {
        QNBlockModalScope scope(person);
        EXPECT_FALSE(scope.Gone());
        person->DestroyWindow();
        EXPECT_TRUE(scope.Gone());
    }
    {
        // Shown again in a new window: the controls the handler knew are gone all the same.
        ASSERT_TRUE(person->CreateInParent(explorer->GetView(), QRect(0, 0, 400, 300)));
        QNBlockModalScope scope(person);
        person->DestroyWindow();
        ASSERT_TRUE(person->CreateInParent(explorer->GetView(), QRect(0, 0, 400, 300)));
        EXPECT_TRUE(scope.Gone());
    }
    {
        auto* block = new QNPersonBlock(Picture(1)->GetPersonElements().front(), Picture(1), nullptr, true, nullptr);
        QNBlockModalScope scope(block);
        delete block;
        EXPECT_TRUE(scope.Gone());
    }
    QNBlockModalScope none;
    EXPECT_FALSE(none.Gone());
}

} // namespace
} // namespace QNMetadataTest
