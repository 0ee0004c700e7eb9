#ifndef QN_TESTS_BLOCKS_BLOCKSFIXTURE_H
#define QN_TESTS_BLOCKS_BLOCKSFIXTURE_H

// A temporary copy of the shipped profile with an empty catalogue as the working folder, the
// application profile emptied, the prompt seam recording every box, and a host widget that
// stands for the metadata view and counts the block events it receives.

#include "core/Image.h"
#include "core/ImageManager.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "support/ProfileFixture.h"
#include "support/TestSupport.h"
#include "controls/QNIconButton.h"
#include "metadata/QNMetadataBlock.h"
#include "system/QNPrompt.h"
#include "tray/QNSelectionLinkLoad.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace QNBlocksTest {

namespace fs = std::filesystem;

inline QString Label(const char* key) { return QString::fromStdString(XercesLabelFile::Instance().GetLabel(key)); }

// Stands for the metadata view: counts the block events posted or sent to it.
class Host : public QWidget {
public:
    std::map<int, int> received;
    int Count(QNBlockEvent::Message m) const
    {
        const auto it = received.find(m);
        return it == received.end() ? 0 : it->second;
    }

protected:
    bool event(QEvent* e) override
    {
        if (const int m = QNBlockEvent::MessageOf(e)) {
            ++received[m];
            return true;
        }
        return QWidget::event(e);
    }
};

class BlocksFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        QNTest::CreateCatalogue(m_dir / "catalogue.db");
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        QSettings().clear();
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text);
            return QMessageBox::Ok;
        });
        host = std::make_unique<Host>();
        host->resize(400, 800);
    }

    void TearDown() override
    {
        host.reset();
        if (Database::IsConnected()) {
            ImageManager::ResetInstance();
            Database::Disconnect();
        }
        m_prompt.reset();
        ResetStores();
        m_cwd.reset();
    }

    static void ResetStores()
    {
        XercesConfigurationFile::ResetInstance();
        XercesUserFile::ResetInstance();
        XercesLabelFile::ResetInstance();
        XercesDataElementManager::ResetInstance();
    }

    // Connects the catalogue (after the test's own SQL) and builds the image manager afresh.
    void ConnectCatalogue()
    {
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();
    }

    static Image* Picture(long id) { return ImageManager::Instance().GetImageById(id); }

    // Shows the block's window in the host, as the view does, at the view's width.
    void Show(QNMetadataBlock& block, std::vector<Image*> images)
    {
        block.SetImages(std::move(images));
        ASSERT_TRUE(block.CreateInParent(host.get(), QRect(0, 0, 400, 600)));
        Deliver();
    }

    void Deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Runs SQL on the catalogue file with the sqlite3 shell and returns what it printed,
    // one line per row.
    std::string Sql(const std::string& sql) const
    {
        return QNTest::RunSql(m_dir / "catalogue.db", sql);
    }

    // Replaces every occurrence of what in a profile file (before the store loads it).
    void Edit(const std::string& name, const std::string& what, const std::string& with) const
    {
        std::string text = QNTest::ReadFile(m_dir / name);
        size_t at = text.find(what);
        ASSERT_NE(at, std::string::npos) << what << " not in " << name;
        for (; at != std::string::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
        QNTest::WriteFile(m_dir / name, text);
    }

    std::vector<QString> prompts;
    std::unique_ptr<Host> host;

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
};

// While it lives, selections of two pictures or more are read on the worker, as large ones are,
// and a catalogue connected meanwhile runs with the write-ahead log, as the program's does (the
// worker then reads on a connection of its own).
class WorkerFromTwo {
public:
    WorkerFromTwo() : m_previous(QNSelectionLinkLoad::SetWorkerFrom(2)) { QN::SQLiteDatabase::SetWriteAheadLog(true); }
    ~WorkerFromTwo()
    {
        QN::SQLiteDatabase::SetWriteAheadLog(false);
        QNSelectionLinkLoad::SetWorkerFrom(m_previous);
    }
    WorkerFromTwo(const WorkerFromTwo&) = delete;
    WorkerFromTwo& operator=(const WorkerFromTwo&) = delete;

private:
    std::size_t m_previous;
};

// Delivers queued calls until the block's worker has answered; false if none came in a minute
// (a hung worker, not a slow one).
template <class Block>
bool WaitForAnswer(const Block& block)
{
    const QDeadlineTimer deadline(60000);
    while (block.IsLoading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !block.IsLoading();
}

} // namespace QNBlocksTest

#endif
