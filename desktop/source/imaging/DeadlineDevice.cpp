/*
 * Passes reads on to a wrapped file until the decode deadline has passed; from then on reads fail,
 * so a decoder drawing on the device gets no more data.
 */
#include "imaging/DeadlineDevice.h"

#include "picture/DecodeDeadline.h"

DeadlineDevice::DeadlineDevice(const QString& path) : m_file(path) {}

DeadlineDevice::~DeadlineDevice() = default;

bool DeadlineDevice::open(OpenMode mode)
{
    if (!m_file.open(mode))
        return false;
    // Without a buffer in QIODevice itself, reads go to readData and meet its deadline check.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void DeadlineDevice::close()
{
    QIODevice::close();
    m_file.close();
}

qint64 DeadlineDevice::size() const
{
    return m_file.size();
}

bool DeadlineDevice::seek(qint64 pos)
{
    return QIODevice::seek(pos) && m_file.seek(pos);
}

qint64 DeadlineDevice::readData(char* data, qint64 maxSize)
{
    if (DecodeDeadline::Passed()) {
        m_late = true;
        return -1;
    }
    return m_file.read(data, maxSize);
}
