#include "tray/TrayThumbnailDecoder.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"

#include <algorithm>
#include <exception>
#include <string>

TrayThumbnailDecoder::TrayThumbnailDecoder(TrayThumbnailCache& cache, Decode decode, std::function<void()> decoded)
    : m_cache(cache), m_decode(std::move(decode)), m_decoded(std::move(decoded)), m_thread([this] { Run(); })
{
}

TrayThumbnailDecoder::~TrayThumbnailDecoder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_pending.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TrayThumbnailDecoder::Request(std::vector<long> ids)
{
    std::reverse(ids.begin(), ids.end());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = std::move(ids);
    }
    m_wake.notify_all();
}

bool TrayThumbnailDecoder::Idle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_busy && m_pending.empty();
}

void TrayThumbnailDecoder::Run()
{
    // Pictures are announced in small groups: one repaint for several cells.
    const int AnnounceEvery = 8;
    int unannounced = 0;
    for (;;) {
        long id = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_pending.empty()) {
                m_busy = false;
                lock.unlock();
                if (unannounced > 0 && m_decoded)
                    m_decoded();
                unannounced = 0;
                lock.lock();
                m_wake.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            }
            if (m_stop)
                return;
            id = m_pending.back();
            m_pending.pop_back();
            m_busy = true;
        }
        if (m_cache.Contains(id))
            continue;
        try {
            // The ticket before the read: a reload that stores a new thumbnail while this
            // decode runs wins, and this (older) picture is dropped. The cell is then drawn
            // from the reload's picture, or asked for again at the next paint.
            const TrayThumbnailCache::Ticket ticket = m_cache.TicketFor(id);
            m_cache.InsertUnlessReloaded(ticket, m_decode(id));
            ++unannounced;
        } catch (const QN::QNException& e) {
            QN::DebugOutput("Image tray: thumbnail of picture " + std::to_string(id) + " not decoded: " + e.GetMessage());
        } catch (const std::exception& e) {
            QN::DebugOutput(std::string("Image tray: thumbnail not decoded: ") + e.what());
        }
        if (unannounced >= AnnounceEvery && m_decoded) {
            m_decoded();
            unannounced = 0;
        }
    }
}
