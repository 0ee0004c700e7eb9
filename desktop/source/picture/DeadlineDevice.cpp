#include "picture/DeadlineDevice.h"

#include "picture/DecodeDeadline.h"

#include <QBuffer>
#include <QFile>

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

qint64 DeadlineDevice::size() const
{
    return m_source->size();
}

bool DeadlineDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && m_source->seek(pos);
}

qint64 DeadlineDevice::readData(char* data, qint64 maxSize)
{
    // Decoders that read a byte at a time (Qt's BMP reader) get them from the file's buffer;
    // the clock is looked at every few hundred such reads, and at every read of a buffer
    // (Qt's JPEG reader takes 4 KB at a time: a few scans of a progressive picture).
    if ((maxSize >= 512 || m_reads++ % 256 == 0) && DecodeDeadline::Passed()) {
        m_late = true;
        return -1;
    }
    if (m_late)
        return -1;
    return m_source->read(data, maxSize);
}
