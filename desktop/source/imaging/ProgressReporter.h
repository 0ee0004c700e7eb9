#ifndef QN_IMAGING_PROGRESSREPORTER_H
#define QN_IMAGING_PROGRESSREPORTER_H

#include <functional>

// Called by long operations with the percent done (0 to 100, never decreasing). Returning
// false cancels: the operation stops, leaves its picture as it was and throws
// QNImagingException Cancelled. An empty function reports nowhere.
using ProgressCallback = std::function<bool(int percent)>;

// Turns "row r of n" into percent steps and calls the callback only when the percent moves.
class ProgressReporter {
public:
    explicit ProgressReporter(const ProgressCallback& callback) : m_callback(callback) {}

    // Throws Cancelled when the callback says stop.
    void Report(int percent);
    void ReportStep(long long done, long long total)
    {
        if (m_callback && total > 0)
            Report(static_cast<int>(done * 100 / total));
    }

private:
    const ProgressCallback& m_callback;
    int m_last = -1;
};

#endif
