/*
 * Gives the library readers one way to name and read a picture, whether it lies in a file or in
 * memory; ReadAll hands over held bytes at once and checks a file's size before reading it.
 */
#include "formats/PictureSource.h"

#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QFile>

#include <cstdint>

PictureSource PictureSource::File(const std::string& path)
{
    // An empty path would make this a picture in memory without bytes, since IsFile goes by the
    // path alone.
    PictureSource s;
    s.m_path = path;
    return s;
}

PictureSource PictureSource::Bytes(const QByteArray& bytes)
{
    PictureSource s;
    s.m_bytes = bytes;
    return s;
}

std::string PictureSource::Name() const
{
    return IsFile() ? m_path : std::string("picture in memory");
}

QByteArray PictureSource::ReadAll() const
{
    if (!IsFile())
        return m_bytes;
    QFile file(QString::fromStdString(m_path));
    if (!file.open(QIODevice::ReadOnly))
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Cannot open picture file: " + m_path);
    // A compressed file never holds more than the pixels it may decode to.
    if (file.size() > std::int64_t(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024)
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "Picture file is larger than the decode limit: " + m_path);
    QByteArray bytes = file.readAll();
    // readAll returns what it got when reading breaks off, so the size is compared.
    if (bytes.size() != file.size())
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Picture file could not be read whole: " + m_path);
    return bytes;
}
