#ifndef QN_TRAY_TRAYTHUMBNAILDECODER_H
#define QN_TRAY_TRAYTHUMBNAILDECODER_H

#include "tray/TrayThumbnailCache.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The tray's thumbnail worker: decodes the thumbnails the tray asks for (the cells on screen
// first, then a margin around them) into the cache, off the user-interface thread. A new
// request replaces what is still waiting, so that scrolling fast never queues up the pictures
// scrolled past. A decode of a picture whose thumbnail was reloaded meanwhile (the cache's
// Insert or Erase for its id) is dropped rather than inserted over the new one. Joined when it
// goes away.
class TrayThumbnailDecoder {
public:
    // decode: the picture of an id (null for none); runs on the worker thread.
    // decoded: called on the worker thread after pictures were added to the cache.
    using Decode = std::function<TrayThumbnailCache::Picture(long id)>;
    TrayThumbnailDecoder(TrayThumbnailCache& cache, Decode decode, std::function<void()> decoded);
    ~TrayThumbnailDecoder();
    TrayThumbnailDecoder(const TrayThumbnailDecoder&) = delete;
    TrayThumbnailDecoder& operator=(const TrayThumbnailDecoder&) = delete;

    // The ids in the order they are wanted; ids the cache holds are skipped.
    void Request(std::vector<long> ids);
    // Nothing waits and nothing is being decoded.
    bool Idle() const;

private:
    void Run();

    TrayThumbnailCache& m_cache;
    Decode m_decode;
    std::function<void()> m_decoded;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<long> m_pending;  // reversed: the next id is at the back
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

#endif
