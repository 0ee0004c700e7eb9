#ifndef QN_DATABASE_SEARCHENTITY_H
#define QN_DATABASE_SEARCHENTITY_H

#include "model/search/Search.h"

#include <atomic>
#include <vector>

namespace QN {

// The persistence interface of a search: runs it against the catalogue. Only the match-all
// flag and the terms count; the search type plays no part in a run.
class SearchEntity : public Search {
public:
    SearchEntity();
    ~SearchEntity() override;

    // The ids of the accepted pictures that match, newest creation date first (unknown dates
    // first of all). Failures are QNDatabaseException (16 a failing statement, 17 a term the
    // translation refuses; then nothing runs).
    virtual std::vector<long> Run() = 0;

    // Copies the search's match-all flag and terms (not its type).
    void SetSearch(const Search& search);

    // A flag that another thread may set to stop a run: the statement then stops soon and Run
    // fails with QNDatabaseException 16, the previous result left as it was. The flag must
    // outlive the runs; null (the default) runs to the end.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

protected:
    const std::atomic<bool>* StopFlag() const { return m_stop; }

private:
    const std::atomic<bool>* m_stop = nullptr;
};

} // namespace QN

using QN::SearchEntity;

#endif
