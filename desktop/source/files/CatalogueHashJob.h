#ifndef QN_FILES_CATALOGUEHASHJOB_H
#define QN_FILES_CATALOGUEHASHJOB_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Hashes, in the background, the pictures of a catalogue that have no hashes yet (those that
// came in before the catalogue kept them): the content hash of each picture's file and the
// perceptual hash of its stored thumbnail, a batch of pictures per transaction. Each batch is
// stored as it is done, so a job that was killed goes on where it stopped at the next start.
// The window thread never waits for it longer than one batch's writes: its reads of the whole
// catalogue run on a connection of their own.
//
// A picture whose file cannot be read (an overspill volume that is not mounted, a file gone)
// gets no hashes and stays to do: the next run tries it again. Failed and FailureReason tell
// how many failed in the last run and why the first did. A thumbnail that does not decode
// gives no perceptual hash; that is not tried again.
//
// Rows stored before the hashes of the turned thumbnail were kept get those: only the
// thumbnail is read again, the stored hashes stay. One whose thumbnail does not decode is
// passed over for the rest of the run.
class CatalogueHashJob {
public:
    // Hears (on the job's thread) the pictures hashed so far and how many there were to do;
    // done == total once at the end (done counts the pictures tried, those that failed included).
    using Progress = std::function<void(long done, long total)>;

    // repository: the repository folder, for the files of pictures stored there.
    CatalogueHashJob(std::string repository, Progress progress);
    // Stops the job after its current picture and waits for it.
    ~CatalogueHashJob();
    CatalogueHashJob(const CatalogueHashJob&) = delete;
    CatalogueHashJob& operator=(const CatalogueHashJob&) = delete;

    // Start and Stop may be called from different threads.
    void Start();
    // Asks the job to stop (every statement of it ends within a moment) and, with wait, waits
    // for its thread.
    void Stop(bool wait = true);
    // The whole job on the calling thread (Start runs it on its own); false when stopped.
    bool Run();
    bool IsRunning() const { return m_running.load(); }
    // The pictures of the last run whose file could not be read, and the first one's reason
    // (read them from the progress call at the end, or once the job has ended).
    long Failed() const { return m_failed.load(); }
    std::string FailureReason() const;

    static constexpr int BatchSize = 64;

    // Work that runs on the job's thread before the hashing, with the job's stop flag (the
    // start's look for pictures without thumbnails); what it throws ends the job.
    void SetFirstStep(std::function<void(const std::atomic<bool>* stop)> step) { m_firstStep = std::move(step); }

    // Called on the job's thread after a batch was hashed, before it is stored (the last id of
    // the batch): lets a test change the catalogue in between.
    void SetBeforeStore(std::function<void(long lastId)> hook) { m_beforeStore = std::move(hook); }

private:
    std::string m_repository;
    Progress m_progress;
    std::function<void(long)> m_beforeStore;
    std::function<void(const std::atomic<bool>*)> m_firstStep;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<long> m_failed{0};
    mutable std::mutex m_reasonMutex;
    std::string m_reason;
    std::mutex m_threadMutex; // guards m_thread
    std::thread m_thread;
};

#endif
