/*
 * Fills the tray from a worker thread: a factory builds the loader and starts RunStatus or RunIds,
 * whose loop fetches a batch, adds its pictures to the tray and posts a repaint. The exceptions
 * caught there end the loop with a debug message, and the final repaint is still posted. The tray
 * and the stop event are not owned, so both must outlive the thread.
 */
#include "tray/QNTrayLoader.h"

#include "model/exceptions/DebugSink.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/exceptions/QNException.h"
#include "tray/QNImageTray.h"
#include "tray/QNStopEvent.h"

#include <QCoreApplication>

#include <algorithm>
#include <string>

QNTrayLoader::QNTrayLoader(QNImageTray* tray, QNStopEvent& stop) : m_tray(tray), m_stop(stop) {}

QNTrayLoader::~QNTrayLoader() { Join(); }

void QNTrayLoader::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<QNTrayLoader> QNTrayLoader::ForStatus(QNImageTray* tray, int status, QNStopEvent& stop)
{
    std::unique_ptr<QNTrayLoader> loader(new QNTrayLoader(tray, stop));
    // The thread gets the heap object's address, which stays the same when the unique_ptr is
    // returned, and it starts only after the constructor has set the fields it uses.
    QNTrayLoader* self = loader.get();
    loader->m_thread = std::thread([self, status] { self->RunStatus(status); });
    return loader;
}

std::unique_ptr<QNTrayLoader> QNTrayLoader::ForIds(QNImageTray* tray, std::vector<long> ids, QNStopEvent& stop)
{
    std::unique_ptr<QNTrayLoader> loader(new QNTrayLoader(tray, stop));
    QNTrayLoader* self = loader.get();
    loader->m_thread = std::thread([self, list = std::move(ids)]() mutable { self->RunIds(std::move(list)); });
    return loader;
}

void QNTrayLoader::PostRepaint(bool last)
{
    // The event queue takes ownership of the event and delivers it in the tray's own thread.
    QCoreApplication::postEvent(m_tray, new QNImageTray::RepaintEvent(m_tray->GetVisibleCount(), last));
}

void QNTrayLoader::RunStatus(int status)
{
    try {
        ImageManager& manager = ImageManager::Instance();
        // The first screens come from a short statement; the whole list of a large catalogue
        // is read once they are in the tray.
        manager.RunFirstImageQuery(status, FirstScreenPictures);
        // Testing clears the stop event, so the loop has to leave at the first hit.
        while (!m_stop.Test()) {
            std::vector<Image*> batch;
            if (manager.FetchNextImages(status, batch, QNImageTray::BatchSize) == 0)
                break;
            for (Image* image : batch)
                m_tray->AddImageWithThumbnail(image, false);
            PostRepaint();
        }
    } catch (const QNException& e) {
        QN::DebugOutput("Thumbnail loader stopped: " + e.GetMessage());
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Thumbnail loader stopped: ") + e.what());
    }
    // Posted before m_finished is set, so whoever sees IsFinished knows that the last repaint is
    // already queued.
    PostRepaint(true);
    m_finished = true;
}

void QNTrayLoader::RunIds(std::vector<long> ids)
{
    try {
        ImageManager& manager = ImageManager::Instance();
        for (;;) {
            // Works from the end of the list: with a batch of 10, 23 ids load as the last 10, the
            // 10 before them, then 3. The preload gets a copy of the tail before the loop pops it.
            const std::size_t take = std::min<std::size_t>(QNImageTray::BatchSize, ids.size());
            manager.PreloadImages(std::vector<long>(ids.end() - static_cast<std::ptrdiff_t>(take), ids.end()));
            for (int n = 0; n < QNImageTray::BatchSize && !ids.empty(); ++n) {
                const long id = ids.back();
                ids.pop_back();
                Image* image = manager.GetImageById(id);
                // An id without a stored picture gives an object that never got its id.
                if (image && image->GetImageId() == id)
                    m_tray->AddImageWithThumbnail(image, false);
            }
            if (ids.empty() || m_stop.Test())
                break;
            PostRepaint();
        }
    } catch (const QNException& e) {
        QN::DebugOutput("Id-list loader stopped: " + e.GetMessage());
    } catch (const std::exception& e) {
        QN::DebugOutput(std::string("Id-list loader stopped: ") + e.what());
    }
    PostRepaint(true);
    m_finished = true;
}
