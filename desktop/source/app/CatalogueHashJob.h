#ifndef QN_APP_CATALOGUEHASHJOB_H
#define QN_APP_CATALOGUEHASHJOB_H

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Hashes, in the background, the pictures of a catalogue that have no hashes yet (those that
// came in before the catalogue kept them): the content hash of each picture's file and the
// perceptual hash of its stored thumbnail, a batch of pictures per transaction. Each batch is
// stored as it is done, so a job that was killed goes on where it stopped at the next start.
// The window thread never waits for it longer than one batch's writes.
//
// A file that cannot be read (an overspill volume that is not mounted) gets an empty content
// hash, and a thumbnail that does not decode no perceptual hash; neither is tried again.
class CatalogueHashJob {
public:
    // Hears (on the job's thread) the pictures hashed so far and how many there were to do;
    // done == total once at the end.
    using Progress = std::function<void(long done, long total)>;

    // repository: the repository folder, for the files of pictures stored there.
    CatalogueHashJob(std::string repository, Progress progress);
    // Stops the job after its current picture and waits for it.
    ~CatalogueHashJob();
    CatalogueHashJob(const CatalogueHashJob&) = delete;
    CatalogueHashJob& operator=(const CatalogueHashJob&) = delete;

    void Start();
    void Stop();
    // The whole job on the calling thread (Start runs it on its own); false when stopped.
    bool Run();
    bool IsRunning() const { return m_running.load(); }

    static constexpr int BatchSize = 64;

    // Called on the job's thread after a batch was hashed, before it is stored (the last id of
    // the batch): lets a test change the catalogue in between.
    void SetBeforeStore(std::function<void(long lastId)> hook) { m_beforeStore = std::move(hook); }

private:
    std::string m_repository;
    Progress m_progress;
    std::function<void(long)> m_beforeStore;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

#endif
