#include "imaging/ImageFileReader.h"

#include "imaging/ImageHeaderReader.h"
#include "imaging/ImagingLimits.h"
#include "imaging/QNImagingException.h"
#include "imaging/WmfContainer.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <memory>

namespace {

// One decode through Qt: the reader on the file, with the orientation applied and the size
// requested. A metafile is played into a picture of that size.
QImage Decode(const std::string& path, const ImageFileInfo& info, const QSize& rawSize)
{
    ImagingLimits::Apply();
    if (info.format == "wmf") {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            QN_THROW_IMAGING(QNImagingException::LoadFailed, "Cannot open picture file: " + path);
        try {
            return WmfContainer::Render(WmfContainer::ReadAll(file), rawSize);
        } catch (const QNImagingException& e) {
            QN_THROW_IMAGING(e.GetCode(), e.GetMessage() + ": " + path);
        }
    }
    auto reader = std::make_unique<QImageReader>(QString::fromStdString(path));
    reader->setDecideFormatFromContent(true);
    reader->setAutoTransform(true);
    if (rawSize.isValid()) {
        reader->setScaledSize(rawSize);
        reader->setQuality(75); // smooth scaling after the decoder's own reduction
    }
    QImage image = reader->read();
    if (image.isNull())
        QN_THROW_IMAGING(QNImagingException::LoadFailed,
                         "Picture could not be loaded (" + reader->errorString().toStdString() +
                             "): " + path);
    return image;
}

} // namespace

ImageFileInfo ImageFileReader::ReadInfo(const std::string& path)
{
    const ImageFileInfo info = ImageHeaderReader::Read(path);
    ImagingLimits::CheckHeaderSize(info.width, info.height, path);
    return info;
}

RasterImage ImageFileReader::Load(const std::string& path, const ProgressCallback& progress)
{
    ProgressReporter reporter(progress);
    const ImageFileInfo info = ReadInfo(path);
    reporter.Report(0);
    RasterImage result(Decode(path, info, QSize()), info.bitsPerPixel);
    result.SetSource(path, info);
    reporter.Report(100);
    return result;
}

RasterImage ImageFileReader::LoadScaled(const std::string& path, const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        QN_THROW_IMAGING(QNImagingException::InvalidArgument, "Size for a scaled load is empty");
    const ImageFileInfo info = ReadInfo(path);
    ImagingLimits::CheckHeaderSize(size.width(), size.height(), path);
    // The decoder scales the picture as stored; the orientation is applied after it.
    const QSize raw = info.IsTransposed() ? size.transposed() : size;
    RasterImage result(Decode(path, info, raw), info.bitsPerPixel);
    result.SetSource(path, info);
    return result;
}

RasterImage ImageFileReader::LoadBytes(const QByteArray& bytes)
{
    ImagingLimits::Apply();
    const ImageFileInfo info = ImageHeaderReader::ReadBytes(bytes);
    ImagingLimits::CheckHeaderSize(info.width, info.height, "picture in memory");
    if (info.format == "wmf") {
        RasterImage result(WmfContainer::Render(bytes), info.bitsPerPixel);
        result.SetSource(std::string(), info);
        return result;
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        QN_THROW_IMAGING(QNImagingException::LoadFailed,
                         "Picture in memory could not be loaded (" +
                             reader.errorString().toStdString() + ")");
    RasterImage result(image, info.bitsPerPixel);
    result.SetSource(std::string(), info);
    return result;
}
