/*
 * Steps through a JPEG's segments up to its first scan. Next moves m_at from marker to marker and
 * calls NextMarker to find its place again when no marker stands there. At loads the window, and
 * Read and U16 build on it; none of them moves m_at, so callers may look into a segment between
 * calls to Next.
 */
#include "picture/JpegSegmentWalk.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

JpegSegmentWalk::JpegSegmentWalk(QIODevice& device) : m_device(device), m_size(device.size()) {}

bool JpegSegmentWalk::LengthUnchecked(int marker)
{
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

namespace {
// The bytes the walk holds of the device at a time.
constexpr qint64 kWindow = 1 << 16;
} // namespace

int JpegSegmentWalk::At(qint64 at)
{
    if (at < 0 || at >= m_size)
        return -1;
    // A miss starts the new window at the byte asked for, which suits forward reading; a step back
    // before it loads again.
    if (at < m_start || at >= m_start + m_window.size()) {
        m_start = at;
        m_window = m_device.seek(at) ? m_device.read(kWindow) : QByteArray();
        if (m_window.isEmpty())
            return -1;
    }
    return static_cast<unsigned char>(m_window[static_cast<qsizetype>(at - m_start)]);
}

QByteArray JpegSegmentWalk::Read(qint64 at, int length)
{
    // Zero-filled at full length, so U16 can index both bytes even when the device gives none.
    QByteArray b(std::max(length, 0), '\0');
    qint64 done = 0;
    if (length >= kWindow && at >= 0 && (at < m_start || at >= m_start + m_window.size())) {
        // A segment's worth: straight from the device, not through the window.
        const qint64 got = at < m_size && m_device.seek(at) ? m_device.read(b.data(), length) : 0;
        done = std::max<qint64>(got, 0);
        if (done < length)
            m_short = true;
        return b;
    }
    while (done < length) {
        if (At(at + done) < 0) {
            m_short = true;
            break;
        }
        const qint64 offset = at + done - m_start;
        // Copies no further than the window's end; the next turn's At loads what follows.
        const qint64 run = std::min<qint64>(length - done, m_window.size() - offset);
        std::memcpy(b.data() + done, m_window.constData() + offset, static_cast<std::size_t>(run));
        done += run;
    }
    return b;
}

int JpegSegmentWalk::U16(qint64 at)
{
    const QByteArray b = Read(at, 2);
    return (static_cast<unsigned char>(b[0]) << 8) | static_cast<unsigned char>(b[1]);
}

// libjpeg steps over any byte but 0xFF (stray bytes are a warning), over fill bytes and over a
// stuffed zero (FF 00).
qint64 JpegSegmentWalk::NextMarker(qint64 at)
{
    for (; at + 1 < m_size; ++at) {
        if (At(at) != 0xFF)
            continue;
        const int following = At(at + 1);
        if (following != 0xFF && following != 0x00)
            return at;
        // Together with the loop's own step this passes both bytes of FF 00. After FF FF only one
        // byte is passed, since the second FF may begin the marker.
        if (following == 0x00)
            ++at;
    }
    return -1;
}

bool JpegSegmentWalk::Next(Segment& segment)
{
    while (m_at >= 0 && m_at + 4 <= m_size) {
        const int first = At(m_at);
        const int marker = At(m_at + 1);
        if (first != 0xFF || marker == 0xFF || marker == 0x00) {
            // The test above ruled out a marker at m_at, so the result lies further on, or is -1
            // and ends the loop.
            m_at = NextMarker(m_at);
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            m_at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            m_end = marker == 0xDA ? End::Scan : End::EndOfImage;
            m_endAt = m_at;
            return false;
        }
        const int length = U16(m_at + 2);
        if (length < 2 && !LengthUnchecked(marker)) {
            m_end = End::Damaged;
            m_endAt = m_at;
            return false;
        }
        segment.at = m_at;
        segment.marker = marker;
        segment.length = length;
        // The length counts its own two bytes but not the marker's: 16 moves on by 18. A length
        // reaching past the end makes the following call finish as Exhausted.
        m_at += length < 2 ? 4 : 2 + length;
        return true;
    }
    m_end = End::Exhausted;
    m_endAt = -1;
    return false;
}
