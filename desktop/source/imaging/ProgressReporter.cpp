/*
 * Limits progress to 0 to 100 and passes on only rises, throwing when the callback asks to stop.
 */
#include "imaging/ProgressReporter.h"

#include "picture/QNImagingException.h"

void ProgressReporter::Report(int percent)
{
    if (!m_callback)
        return;
    if (percent < 0)
        percent = 0;
    if (percent > 100)
        percent = 100;
    // m_last starts at -1, so a first 0 still gets through.
    if (percent <= m_last)
        return;
    m_last = percent;
    if (!m_callback(percent))
        QN_THROW_IMAGING(QNImagingException::Cancelled, "Operation cancelled");
}
