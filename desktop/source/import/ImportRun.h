#ifndef QN_IMPORT_IMPORTRUN_H
#define QN_IMPORT_IMPORTRUN_H

#include "import/ImportSettings.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ImportDuplicateCheck;
class ImportFeeder;
class ImportWorkFolder;
class ImportWorkerPool;
class QAbstractEventDispatcher;
class QNProgressWnd;
struct ImportItem;

namespace QN {
class Storage;
}

// One import run: the items of a feeder, in list order, through a pool of worker threads
// that prepare each picture (ImportPreparation) while this thread writes the catalogue.
//
// At most a few items per worker are out at a time, so memory stays flat however long the
// list. The items come back in any order; they are written in list order, each picture's
// rows (entry, comment fields, thumbnail) together in one savepoint after its file was moved
// from the work folder into the repository, several pictures in one transaction. Pictures
// reach the image tray after their transaction committed, in list order. Between the writes
// this thread runs its event loop (the progress window repaints, its bar moves); it never
// waits on a decode.
//
// Failure rules: a picture that fails leaves nothing (no rows, no file). An item whose
// failure stops the run (a file, a page, an archive that cannot be opened) ends it with the
// pictures before it kept and nothing of the items after it; any other failing item (an
// archive entry) is listed and the run goes on.
class ImportRun {
public:
    // Summed over the run's pictures (worker seconds for the first three).
    struct Timings {
        double copy = 0;
        double metadata = 0;
        double thumbnail = 0;
        double database = 0;
        int pictures = 0;
    };

    // workers: threads (at least 1); progress: the window whose bar steps and whose text names
    // the file in hand (may be null).
    ImportRun(ImportFeeder& feeder, const ImportSettings& settings, int workers, QNProgressWnd* progress);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // True when the list ran to its end (skipped entries included); false when an item
    // stopped it. Never throws.
    bool Execute();
    // Asks about pictures already in the catalogue or met earlier in the run (may be null:
    // none is asked about). Set before Execute; the run does not own it.
    void SetDuplicateCheck(ImportDuplicateCheck* check) { m_duplicates = check; }

    // The item that stopped the run: its listed path, its name in messages, the reason.
    const QString& StoppedListed() const { return m_stoppedListed; }
    const QString& StoppedShown() const { return m_stoppedShown; }
    const QString& StoppedReason() const { return m_stoppedReason; }
    // The run ended because the user cancelled it (not because a picture failed).
    bool StoppedByUser() const { return m_stoppedByUser; }
    // "name: reason" of every item that was skipped, in list order.
    const QStringList& Skipped() const { return m_skipped; }
    // "name: note" of what the imported pictures' descriptions lost, in list order.
    const QStringList& Notes() const { return m_notes; }
    const Timings& GetTimings() const { return m_timings; }

    // Asked on this thread when an item whose failure would stop the run failed on its own
    // (not for a full disk or a failed commit): true skips it and goes on, false stops. The
    // listed paths of the items so skipped, in list order.
    void SetSkipQuestion(std::function<bool(const QString& shown, const QString& reason)> ask)
    {
        m_askSkip = std::move(ask);
    }
    const QStringList& SkippedListed() const { return m_skippedListed; }

private:
    enum class Outcome { Written, Step, Skipped, Stopped };

    void Dispatch(std::unique_ptr<ImportItem> item);
    bool WriteReady();
    bool WriteBatch();
    void CheckDuplicates(const std::vector<ImportItem*>& batch);
    void WritePicture(ImportItem& item);
    void StoreHashes(const ImportItem& item);
    QN::Storage* OverspillStorage(ImportItem& item);
    void Undo(ImportItem& item);
    void Discard(ImportItem& item);
    void ShowProgress();
    void Wake();
    void Wait();
    void Stop(const ImportItem& item, const QString& reason);
    void StopUnexpectedly(const QString& reason);

    ImportFeeder& m_feeder;
    ImportSettings m_settings;
    int m_workers;
    QNProgressWnd* m_progress;
    ImportDuplicateCheck* m_duplicates = nullptr;
    std::unique_ptr<ImportWorkFolder> m_work;
    ImportWorkerPool* m_pool = nullptr;
    long m_dispatched = 0;
    QString m_workFailure;
    std::deque<std::unique_ptr<ImportItem>> m_items; // out, in list order
    bool m_stopped = false;
    bool m_stoppedByUser = false;
    QString m_stoppedListed;
    QString m_stoppedShown;
    QString m_stoppedReason;
    QStringList m_skipped;
    std::function<bool(const QString&, const QString&)> m_askSkip;
    QStringList m_skippedListed;
    QStringList m_notes;
    Timings m_timings;
    long m_shownOrder = -1;
    qint64 m_shownAt = 0;

    // Waking this thread from the workers: its event loop, or a condition without one.
    QAbstractEventDispatcher* m_dispatcher = nullptr;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;
};

#endif
