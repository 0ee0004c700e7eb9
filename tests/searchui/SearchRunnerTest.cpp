// Searches of the windows off the window thread: a slow search shows a progress window while
// the window thread goes on with its events, its Cancel (button or Esc) stops it and changes
// nothing, a search that ends gives the same result as before, a failure reaches the caller.
// A thread that holds the database mutex stands for a slow statement.

#include "SearchUiFixture.h"

#include "core/SearchResultList.h"
#include "database/QNDatabaseException.h"

#include "controls/ControlId.h"
#include "controls/QNProgressWnd.h"
#include "search/QNSearchRunner.h"
#include "search/QNSimpleSearchPage.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <future>
#include <sqlite3.h>
#include <thread>

namespace SearchUiTest {
namespace {

// Holds the database mutex on a thread of its own until released.
class MutexHolder {
public:
    MutexHolder()
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        std::future<void> release = m_release.get_future();
        m_thread = std::thread([&held, release = std::move(release)]() mutable {
            std::lock_guard<std::recursive_mutex> lock(Database::Mutex());
            held.set_value();
            release.wait();
        });
        isHeld.wait();
    }
    ~MutexHolder()
    {
        Release();
        m_thread.join();
    }
    void Release()
    {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    bool m_released = false;
    std::thread m_thread;
};

class SearchRunner : public SearchUiFixture {
protected:
    void SetUp() override
    {
        SearchUiFixture::SetUp();
        QNSearchRunner::SetProgressDelay(30);
    }
    void TearDown() override
    {
        QNSearchRunner::SetProgressShownHandler({});
        QNSearchRunner::SetProgressDelay(300);
        SearchUiFixture::TearDown();
    }

    // Once the progress window shows: checks it, lets the window thread run a timer for a
    // while (it must tick), then does what act says with the window.
    void WhenProgressShown(QWidget* owner, std::function<void(QNProgressWnd*)> act)
    {
        QNSearchRunner::SetProgressShownHandler([this, owner, act](QNProgressWnd* progress) {
            ++shown;
            EXPECT_TRUE(progress->isVisible());
            EXPECT_TRUE(progress->IsModal());
            EXPECT_EQ(progress->GetText().toStdString(), Label("UIDialogSearchSearchingText"));
            if (owner) {
                EXPECT_FALSE(owner->isEnabled());
            }
            auto* ticker = new QTimer(progress);
            ticker->setInterval(5);
            QObject::connect(ticker, &QTimer::timeout, progress, [this, ticker, progress, act] {
                if (++ticks == 5) {
                    ticker->stop();
                    act(progress);
                }
            });
            ticker->start();
        });
    }

    static void Words(QNSearchSheet& sheet, const char* words)
    {
        sheet.SimplePage()->WordsCombo()->setEditText(QString::fromUtf8(words));
    }

    int shown = 0;
    int ticks = 0;
};

TEST_F(SearchRunner, SlowSearchShowsProgressAndEndsWithTheSameResult)
{
    QNSearchSheet sheet;
    sheet.show();
    Words(sheet, "car");
    MutexHolder holder;
    WhenProgressShown(&sheet, [&holder](QNProgressWnd*) { holder.Release(); });
    sheet.OnSearch();

    EXPECT_EQ(shown, 1);
    EXPECT_GE(ticks, 5); // the window thread went on with its events
    EXPECT_TRUE(prompts.empty()) << (prompts.empty() ? "" : prompts[0].text);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0], (std::vector<long>{2}));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(sheet.isEnabled());
    EXPECT_EQ(Search::GetLastSearch().GetSearchType(), Search::SimpleSearch);
}

TEST_F(SearchRunner, CancelStopsTheSearchAndChangesNothing)
{
    Search previous(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&previous, 2, -1);
    Search::SetLastSearch(previous);
    const struct {
        const char* how;
        std::function<void(QNProgressWnd*)> cancel;
    } ways[] = {
        {"the Cancel button",
         [](QNProgressWnd* p) {
             auto* button = ControlId::Find<QPushButton>(p, QNProgressWnd::CancelCommand);
             ASSERT_NE(button, nullptr);
             EXPECT_TRUE(button->isVisible());
             EXPECT_EQ(button->text().toStdString(), Label("UIDialogCancel"));
             button->click();
         }},
        {"Esc", [](QNProgressWnd* p) { QTest::keyClick(p, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        shown = ticks = 0;
        QNSearchSheet sheet;
        sheet.show();
        Words(sheet, "car");
        auto holder = std::make_unique<MutexHolder>();
        WhenProgressShown(&sheet, [&holder, &way](QNProgressWnd* p) {
            way.cancel(p);
            EXPECT_TRUE(p->IsCancelled());
            holder->Release(); // the statement starts with its stop flag set
        });
        sheet.OnSearch();

        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(prompts.empty()) << (prompts.empty() ? "" : prompts[0].text);
        EXPECT_TRUE(handedOver.empty());
        EXPECT_TRUE(sheet.isVisible()); // the sheet stays open for another try
        EXPECT_TRUE(sheet.isEnabled());
        EXPECT_EQ(Search::GetLastSearch().GetSearchType(), Search::SearchById);
        EXPECT_TRUE(SearchResultList::Instance().GetImageIds().empty());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<QNProgressWnd*>(w), nullptr) << "the progress window stays";
        holder.reset();
    }

    // The next search runs to its end as ever.
    QNSearchSheet sheet;
    sheet.show();
    Words(sheet, "car");
    sheet.OnSearch();
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver[0], (std::vector<long>{2}));
}

TEST_F(SearchRunner, QuickSearchShowsNoProgressWindow)
{
    QNSearchRunner::SetProgressDelay(300);
    WhenProgressShown(nullptr, [](QNProgressWnd*) {});
    Search s;
    EXPECT_EQ(QNSearchRunner::Run(nullptr, s), 3);
    EXPECT_EQ(SearchResultList::Instance().GetImageIds().size(), 3u);
    EXPECT_EQ(shown, 0);
}

TEST_F(SearchRunner, FailureReachesTheCallerOnItsThread)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Database::ReadSetting("DatabasePath").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE QNOtherElement", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    QNSearchSheet sheet;
    sheet.show();
    Words(sheet, "car");
    const Search search = sheet.SimplePage()->BuildSearch();
    const std::thread::id caller = std::this_thread::get_id();
    try {
        QNSearchRunner::Run(&sheet, search);
        ADD_FAILURE() << "no failure";
    } catch (const QN::QNDatabaseException& e) {
        EXPECT_EQ(e.GetCode(), 16);
        EXPECT_EQ(std::this_thread::get_id(), caller);
    }

    // The sheet reports it in a box and stays.
    sheet.OnSearch();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find("QNOtherElement"), std::string::npos) << prompts[0].text;
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(handedOver.empty());
}

} // namespace
} // namespace SearchUiTest
