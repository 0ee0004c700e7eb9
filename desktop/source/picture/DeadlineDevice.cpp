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
    m_hideAt = from;
    m_hideLength = std::max<qint64>(length, 0);
}

qint64 DeadlineDevice::size() const
{
    return m_source->size() - m_hideLength;
}

bool DeadlineDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && m_source->seek(m_hideLength > 0 && pos >= m_hideAt ? pos + m_hideLength : pos);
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
    const qint64 at = pos();
    const bool beforeHidden = m_hideLength > 0 && at < m_hideAt;
    const qint64 read = m_source->read(data, beforeHidden ? std::min(maxSize, m_hideAt - at) : maxSize);
    if (beforeHidden && read > 0 && at + read == m_hideAt && !m_source->seek(m_hideAt + m_hideLength))
        return -1;
    return read;
}
