// A limit or a usage added to several pictures goes to all of them or to none: a statement
// refused half-way or a commit that another program's read transaction makes fail leaves no
// picture with it, in the catalogue or in memory, so that a retry adds each once.

#include "limits/LimitsFixture.h"
#include "limits/QNAddLimitDialog.h"
#include "limits/QNAddUsageDialog.h"
#include "../support/HeldReader.h"
#include "../support/MemoryAgainstRows.h"
#include "../support/ShortBusyTimeout.h"

#include <QLineEdit>

#include <functional>
#include <memory>

namespace {

using namespace QNLimitsTest;

// Both dialogs are answered without being shown, so the tests can call OnAdd directly. The runners
// are static and outlive a test, and LimitsFixture::TearDown replaces them with empty ones.
class AllOrNothingTest : public LimitsFixture {
protected:
    void SetUp() override
    {
        LimitsFixture::SetUp();
        QNLimitsBlock::SetDialogRunner([](QNAddLimitDialog& d) {
            // The result is read back after accept() because the dialog stays unaccepted when it
            // refuses its own fields.
            d.accept();
            return d.result() == QDialog::Accepted;
        });
        QNUsagesBlock::SetDialogRunner([](QNAddUsageDialog& d) {
            d.UserEdit()->setText(QStringLiteral("Ann"));
            d.accept();
            return d.result() == QDialog::Accepted;
        });
    }

    std::vector<Image*> Pictures() { return {Picture(1), Picture(2), Picture(3)}; }
};

} // namespace

TEST_F(AllOrNothingTest, AFailureLeavesNoPictureWithTheNewRecord)
{
    Open({0, 1, 2});
    QNTest::ShortBusyTimeout timeout;
    const std::string catalogue = File("catalogue.db").string();
    struct Failure {
        const char* what;
        // Sets the failure up. A returned reader has to stay alive while the record is added; null
        // means the obstacle is in the catalogue itself and allow removes it.
        std::function<std::unique_ptr<QNTest::HeldReader>()> arrange;
        std::function<void()> allow;
    };
    struct Kind {
        const char* what;
        const char* table;
        std::function<void()> add;
        std::function<size_t(Image*)> count;
    };
    // Each kind is checked on both sides: table is counted in the catalogue, count looks at the
    // picture in memory.
    const Kind kinds[] = {
        {"limit", "QNLimit", [this] { Limits()->OnAdd(); },
         [](Image* image) { return image->GetLimits().size(); }},
        {"usage", "QNUsage", [this] { Usages()->OnAdd(); },
         [](Image* image) { return image->GetUsages().size(); }},
    };
    for (const Kind& kind : kinds) {
        const std::string table = kind.table;
        const Failure failures[] = {
            {"the second picture's insert is refused",
             [&] {
                 // Picture 2 is the middle one, so the refusal comes with other pictures' inserts
                 // around it. RAISE(ABORT) undoes only the refused statement, not earlier ones of
                 // the transaction, so a row of picture 1 goes only if the whole transaction is
                 // rolled back.
                 Sql("CREATE TRIGGER refuse BEFORE INSERT ON " + table +
                     " WHEN NEW.imageId = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
                 return nullptr;
             },
             [&] { Sql("DROP TRIGGER refuse;"); }},
            {"a reader blocks the commit",
             [&] { return std::make_unique<QNTest::HeldReader>(catalogue); }, [] {}},
        };
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(kind.what) + ": " + failure.what);
            prompts.clear();
            {
                // The reader lives only in this block: it is there during the add and gone before
                // the rows are counted.
                std::unique_ptr<QNTest::HeldReader> reader = failure.arrange();
                kind.add();
            }
            failure.allow();
            EXPECT_EQ(prompts.size(), 1u); // the failure is shown
            EXPECT_EQ(Sql("SELECT COUNT(*) FROM " + table + ";"), "0");
            for (Image* image : Pictures())
                EXPECT_EQ(kind.count(image), 0u) << "picture " << image->GetImageId();
            EXPECT_EQ(QNTest::MemoryAgainstRows(Pictures()), "");
        }
        // The retry adds one to each.
        kind.add();
        // A row left by a failed attempt would show here as a repeated id, such as 1, 1, 2, 3.
        EXPECT_EQ(Sql("SELECT imageId FROM " + table + " ORDER BY imageId;"), "1\n2\n3");
        for (Image* image : Pictures())
            EXPECT_EQ(kind.count(image), 1u) << "picture " << image->GetImageId();
        EXPECT_EQ(QNTest::MemoryAgainstRows(Pictures()), "");
    }
}
