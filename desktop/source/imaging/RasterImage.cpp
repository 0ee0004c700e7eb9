/*
 * Holds a picture's pixels together with the depth, source and header details that outlive changes
 * to them. SetImage swaps the pixels alone, Free resets everything, and the two Drop methods
 * rebuild the image without some or all of its texts. DropMetadataTexts works by calling DropTexts
 * and then setting the texts worth keeping again.
 */
#include "imaging/RasterImage.h"

#include "imaging/OrientedImage.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>

RasterImage::RasterImage(const QImage& image, int bitsPerPixel)
    : m_image(image), m_bitsPerPixel(bitsPerPixel > 0 ? bitsPerPixel : BitsPerPixelOf(image))
{
}

void RasterImage::Free()
{
    m_image = QImage();
    m_bitsPerPixel = 0;
    m_sourcePath.clear();
    m_fileInfo = ImageFileInfo();
    m_reduced = false;
}

void RasterImage::SetImage(const QImage& image)
{
    // m_image is still the old picture while the call runs, so its colour space can be handed to
    // the new pixels before it is replaced.
    m_image = OrientedImage::WithColourSpaceOf(image, m_image);
}

void RasterImage::DropTexts()
{
    if (m_image.isNull() || m_image.textKeys().isEmpty())
        return;
    // QImage cannot remove a text: the pixels go into an image without any, with the rest
    // of what describes them.
    QImage clean(m_image.size(), m_image.format());
    if (clean.isNull())
        return;
    // The bytes are copied as they are, with no conversion. The two images can have different row
    // lengths in memory, so the shorter one bounds each copy.
    for (int y = 0; y < m_image.height(); ++y)
        std::memcpy(clean.scanLine(y), m_image.constScanLine(y),
                    static_cast<std::size_t>(std::min(clean.bytesPerLine(), m_image.bytesPerLine())));
    // Indexed pixels are only positions in this table, so without it they would lose their
    // colours.
    clean.setColorTable(m_image.colorTable());
    clean.setColorSpace(m_image.colorSpace());
    clean.setDotsPerMeterX(m_image.dotsPerMeterX());
    clean.setDotsPerMeterY(m_image.dotsPerMeterY());
    clean.setOffset(m_image.offset());
    clean.setDevicePixelRatio(m_image.devicePixelRatio());
    m_image = clean;
}

void RasterImage::DropMetadataTexts()
{
    auto metadata = [](const QString& key) {
        return key == QLatin1String("XML:com.adobe.xmp") || key.startsWith(QLatin1String("Raw profile type"));
    };
    const QStringList keys = m_image.isNull() ? QStringList() : m_image.textKeys();
    // With no metadata text present the picture is left alone, which saves copying all its pixels.
    if (std::none_of(keys.begin(), keys.end(), metadata))
        return;
    // The texts to keep must be read before DropTexts, which removes them all: with Author and
    // XML:com.adobe.xmp, Author is saved here, both go, and Author is set again.
    QList<QPair<QString, QString>> kept;
    for (const QString& key : keys)
        if (!metadata(key))
            kept.append({key, m_image.text(key)});
    DropTexts();
    for (const auto& text : kept)
        m_image.setText(text.first, text.second);
}

void RasterImage::SetSource(const std::string& path, const ImageFileInfo& info)
{
    m_sourcePath = path;
    m_fileInfo = info;
}

// The result is a depth for saving, not the bits held in memory: RGB32 counts as 24 because its
// fourth byte carries no alpha, and RGB30 as 48 because its 10 bits a channel do not fit in 8.
int RasterImage::BitsPerPixelOf(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Invalid: return 0;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8: return 8;
    case QImage::Format_Grayscale16: return 16;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
    case QImage::Format_RGB444:
    case QImage::Format_RGB666: return 24;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30: return 48;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied: return 64;
    default: return image.hasAlphaChannel() ? 32 : 24;
    }
}
