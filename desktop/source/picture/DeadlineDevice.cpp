#include "picture/DeadlineDevice.h"

#include "picture/DecodeDeadline.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

DeadlineDevice::DeadlineDevice(const QString& path) : m_source(std::make_unique<QFile>(path)) {}

DeadlineDevice::DeadlineDevice(const QByteArray& bytes) : m_bytes(bytes)
{
    m_source = std::make_unique<QBuffer>(&m_bytes);
}

DeadlineDevice::~DeadlineDevice() = default;

bool DeadlineDevice::open(OpenMode mode)
{
    if (!m_source->open(mode))
        return false;
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void DeadlineDevice::close()
{
    QIODevice::close();
    m_source->close();
}

void DeadlineDevice::Hide(qint64 from, qint64 length)
{
    if (length <= 0 || from < 0)
        return;
    m_hidden.emplace_back(from, length);
    std::sort(m_hidden.begin(), m_hidden.end());
    // Overlapping or touching spans become one.
    std::vector<std::pair<qint64, qint64>> merged;
    for (const auto& span : m_hidden) {
        if (!merged.empty() && span.first <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, span.first + span.second - merged.back().first);
        else
            merged.push_back(span);
    }
    m_hidden = std::move(merged);
    m_hiddenBytes = 0;
    for (const auto& span : m_hidden)
        m_hiddenBytes += span.second;
}

qint64 DeadlineDevice::SourcePosition(qint64 pos) const
{
    for (const auto& [from, length] : m_hidden) {
        if (pos < from)
            break;
        pos += length;
    }
    return pos;
}

qint64 DeadlineDevice::size() const
{
    return std::max<qint64>(m_source->size() - m_hiddenBytes, 0);
}

bool DeadlineDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && m_source->seek(SourcePosition(pos));
}

qint64 DeadlineDevice::readData(char* data, qint64 maxSize)
{
    // Decoders that read a byte at a time (Qt's BMP reader) get them from the file's buffer;
    // the clock is looked at every few hundred such reads, and at every read of a buffer
    // (Qt's JPEG reader takes 4 KB at a time: a few scans of a progressive picture).
    if (m_slice > 0)
        maxSize = std::min(maxSize, m_slice);
    if ((maxSize >= 512 || m_reads++ % 256 == 0) && DecodeDeadline::Passed()) {
        m_late = true;
        return -1;
    }
    if (m_late)
        return -1;
    // Past a hidden span that begins here, then up to the next one.
    qint64 at = m_source->pos();
    for (const auto& [from, length] : m_hidden) {
        if (from == at) {
            at = from + length;
            if (!m_source->seek(at))
                return -1;
        } else if (from > at) {
            maxSize = std::min(maxSize, from - at);
            break;
        }
    }
    const qint64 read = m_source->read(data, maxSize);
    return read;
}
