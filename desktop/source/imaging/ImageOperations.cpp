/*
 * Changes a RasterImage by building the new picture apart and handing it over with SetImage as the
 * last step, so an exception on the way leaves the old pixels in place. Sizes, turns, cuts and
 * mirrors go through QImage's own functions or a QPainter. Stretch and gamma take another path:
 * WorkingCopy brings the pixels into a readable format, a table with one entry per channel value
 * is computed, and ApplyTable sends pixels or palette through it. The format switches in
 * ValueRange and ApplyTable must agree with what WorkingCopy lets through.
 */
#include "imaging/ImageOperations.h"

#include "model/values/Rectangle.h"
#include "picture/SmoothScaling.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void RequirePixels(const RasterImage& image)
{
    if (!image.IsAllocated())
        QN_THROW_IMAGING(QNImagingException::EmptyPicture, "The picture holds no pixels");
}

// ---- Per-channel mappings (gamma, stretch) over the formats the layer meets.

bool IsPalette(const QImage& image)
{
    // In these formats a pixel is an index, so the colours to measure or map are in the colour
    // table and not in the scan lines.
    const QImage::Format f = image.format();
    return f == QImage::Format_Indexed8 || f == QImage::Format_Mono ||
           f == QImage::Format_MonoLSB;
}

// Decides both the full value (65535 or 255) and the table size, so it must name each 16-bit
// format that WorkingCopy can return.
bool IsSixteen(const QImage& image)
{
    const QImage::Format f = image.format();
    return f == QImage::Format_Grayscale16 || f == QImage::Format_RGBX64 ||
           f == QImage::Format_RGBA64;
}

// A private copy in a format whose channels the loops below read directly.
QImage WorkingCopy(const QImage& source)
{
    switch (source.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64: {
        // QImage copies share their pixels until one is changed; detaching gives this one its own
        // data, so the loops never write into the caller's picture.
        QImage copy = source;
        copy.detach();
        return copy;
    }
    default: break;
    }
    // Other deep formats keep 16 bits a channel instead of being cut to 8. The targets here and
    // below are not premultiplied, so the tables meet real colour values and alpha can pass
    // through untouched.
    if (source.depth() > 32)
        return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_RGBA64
                                                               : QImage::Format_RGBX64);
    return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                           : QImage::Format_RGB32);
}

// Smallest and largest colour value (red, green, blue; grey) of the pixels.
void ValueRange(const QImage& image, int& low, int& high, ProgressReporter& reporter, int from,
                int to)
{
    // Starting with the limits crossed lets the first value set both. If nothing is taken, as with
    // an empty colour table, low stays above high, which StretchIntensity treats as nothing to do.
    low = IsSixteen(image) ? 65535 : 255;
    high = 0;
    auto take = [&](int v) {
        low = std::min(low, v);
        high = std::max(high, v);
    };
    const int h = image.height();
    const int w = image.width();
    if (IsPalette(image)) {
        // Only palette entries that a pixel uses count; an unused white entry would otherwise stop
        // a dark picture from being stretched. An index beyond the colour table is passed over.
        std::vector<bool> used(static_cast<size_t>(image.colorCount()), false);
        if (image.format() == QImage::Format_Indexed8) {
            for (int y = 0; y < h; ++y) {
                const uchar* row = image.constScanLine(y);
                for (int x = 0; x < w; ++x)
                    if (row[x] < used.size())
                        used[row[x]] = true;
            }
        } else {
            // One-bit pictures are not scanned: each entry of their table counts as used.
            std::fill(used.begin(), used.end(), true);
        }
        for (int i = 0; i < image.colorCount(); ++i)
            if (used[static_cast<size_t>(i)]) {
                const QRgb c = image.color(i);
                take(qRed(c));
                take(qGreen(c));
                take(qBlue(c));
            }
        reporter.Report(to);
        return;
    }
    for (int y = 0; y < h; ++y) {
        switch (image.format()) {
        case QImage::Format_Grayscale8: {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < w; ++x)
                take(row[x]);
            break;
        }
        case QImage::Format_Grayscale16: {
            const quint16* row = reinterpret_cast<const quint16*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                take(row[x]);
            break;
        }
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64: {
            const QRgba64* row = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                take(row[x].red());
                take(row[x].green());
                take(row[x].blue());
            }
            break;
        }
        // RGB32 and ARGB32 arrive here, the two remaining formats of WorkingCopy, both read as
        // QRgb.
        default: {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                take(qRed(row[x]));
                take(qGreen(row[x]));
                take(qBlue(row[x]));
            }
            break;
        }
        }
        // Maps the finished rows onto the caller's share of the progress: with 0 to 50 and 200
        // rows, row index 99 gives 100 * 50 / 200 = 25, and the last row gives exactly the end
        // value. The product is taken in 64 bits so that it cannot overflow.
        reporter.Report(from + static_cast<int>((long long)(y + 1) * (to - from) / h));
    }
}

// Maps every colour value through the table (256 entries, or 65536 for 16-bit pictures).
void ApplyTable(QImage& image, const std::vector<int>& table, ProgressReporter& reporter,
                int from, int to)
{
    // The table must hold FullValue + 1 entries for this same image, since channel values index it
    // unchecked. For a palette picture it is enough to change the colour table; the pixel indices
    // stay as they are.
    if (IsPalette(image)) {
        for (int i = 0; i < image.colorCount(); ++i) {
            const QRgb c = image.color(i);
            image.setColor(i, qRgba(table[qRed(c)], table[qGreen(c)], table[qBlue(c)], qAlpha(c)));
        }
        reporter.Report(to);
        return;
    }
    const int h = image.height();
    const int w = image.width();
    for (int y = 0; y < h; ++y) {
        switch (image.format()) {
        case QImage::Format_Grayscale8: {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<uchar>(table[row[x]]);
            break;
        }
        case QImage::Format_Grayscale16: {
            quint16* row = reinterpret_cast<quint16*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<quint16>(table[row[x]]);
            break;
        }
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64: {
            QRgba64* row = reinterpret_cast<QRgba64*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                QRgba64& p = row[x];
                // Alpha is carried over as it is; only the three colours go through the table.
                p = QRgba64::fromRgba64(static_cast<quint16>(table[p.red()]),
                                        static_cast<quint16>(table[p.green()]),
                                        static_cast<quint16>(table[p.blue()]), p.alpha());
            }
            break;
        }
        default: {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb c = row[x];
                row[x] = qRgba(table[qRed(c)], table[qGreen(c)], table[qBlue(c)], qAlpha(c));
            }
            break;
        }
        }
        reporter.Report(from + static_cast<int>((long long)(y + 1) * (to - from) / h));
    }
}

int FullValue(const QImage& image) { return IsSixteen(image) ? 65535 : 255; }

// ---- Rotation

int NormalisedAngle(int hundredths)
{
    // The remainder takes the sign of the dividend, so negative angles need the extra turn: -9000
    // stays -9000 and becomes 27000, while 45000 becomes 9000. The result is 0 to 35999.
    int a = hundredths % 36000;
    return a < 0 ? a + 36000 : a;
}

// Quarter and half turns, pixel for pixel.
QImage QuarterTurn(const QImage& source, int angle)
{
    // The angle must be a multiple of 9000 here, as the integer division would drop a fraction of
    // a degree.
    return source.transformed(QTransform().rotate(angle / 100));
}

} // namespace

void ImageOperations::Resize(RasterImage& image, int width, int height, int flags,
                             const ProgressCallback& progress)
{
    RequirePixels(image);
    if (width <= 0 || height <= 0)
        QN_THROW_IMAGING(QNImagingException::InvalidArgument,
                         "Size " + std::to_string(width) + " x " + std::to_string(height) +
                             " is empty");
    // Checked before scaling, so an oversized request is refused before memory is taken for it.
    ImagingLimits::CheckHeaderSize(width, height, "resized picture");
    ProgressReporter reporter(progress);
    reporter.Report(0);
    // The same size returns before SetImage, leaving the picture untouched rather than resampled.
    if (width == image.GetWidth() && height == image.GetHeight()) {
        reporter.Report(100);
        return;
    }
    const Qt::TransformationMode mode =
        (flags & ResizeResample) ? Qt::SmoothTransformation : Qt::FastTransformation;
    const QImage& source = image.GetImage();
    // Smooth scaling of 16-bit colour with alpha goes through 8 bits (see SmoothScaling); the
    // picture keeps its format.
    QImage scaled = mode == Qt::SmoothTransformation && SmoothScaling::NeedsEightBits(source.format())
                        ? SmoothScaling::Scaled(source, QSize(width, height)).convertToFormat(source.format())
                        : source.scaled(width, height, Qt::IgnoreAspectRatio, mode);
    // Qt answers a failed scaling with a null image and no exception, so it is turned into one
    // before the picture is replaced.
    if (scaled.isNull())
        QN_THROW_IMAGING(QNImagingException::InvalidArgument, "Picture could not be resized");
    reporter.Report(100);
    image.SetImage(scaled);
}

QSize ImageOperations::RotatedSize(int width, int height, int hundredths)
{
    const int a = NormalisedAngle(hundredths);
    // Right angles are answered without trigonometry, so the sizes match the pixel-exact turns in
    // Rotate.
    if (a == 0 || a == 18000)
        return QSize(width, height);
    if (a == 9000 || a == 27000)
        return QSize(height, width);
    // The bounding box of the turned rectangle: 100 x 50 at 45 degrees gives 150 * 0.7071 = 106.07
    // for both sides, rounded up to 107 x 107.
    const double r = a / 100.0 * M_PI / 180.0;
    const double c = std::fabs(std::cos(r));
    const double s = std::fabs(std::sin(r));
    // The small subtraction keeps floating-point noise just above a whole number from adding an
    // empty pixel row or column.
    const int w = static_cast<int>(std::ceil(width * c + height * s - 1e-6));
    const int h = static_cast<int>(std::ceil(width * s + height * c - 1e-6));
    return QSize(std::max(w, 1), std::max(h, 1));
}

void ImageOperations::Rotate(RasterImage& image, int hundredths, int flags, const QColor& fill,
                             const ProgressCallback& progress)
{
    RequirePixels(image);
    ProgressReporter reporter(progress);
    reporter.Report(0);
    const int a = NormalisedAngle(hundredths);
    const QImage& source = image.GetImage();
    const int w = source.width();
    const int h = source.height();
    const bool grow = (flags & RotateGrowCanvas) != 0;
    QImage result;
    // Whole turns such as 36000 also end here, since the angle is already normalised.
    if (a == 0) {
        reporter.Report(100);
        return;
    }
    if (a % 9000 == 0) {
        const QImage turned = QuarterTurn(source, a);
        // A half turn keeps width and height, so it fits the old canvas whether or not growing was
        // asked for.
        if (grow || a == 18000) {
            result = turned;
        } else {
            // The turned picture centred in the old canvas: corners cut, sides filled.
            const bool alpha = source.hasAlphaChannel() || fill.alpha() != 255;
            result = QImage(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            result.fill(fill);
            QPainter painter(&result);
            // Source mode copies the picture's alpha as it is; the default mode would blend
            // transparent pixels with the fill colour.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // One offset is usually negative: 400 x 300 turned is 300 x 400, drawn at 50, -50, so
            // 50 rows are cut at top and bottom and 50 columns at each side show the fill.
            painter.drawImage((w - turned.width()) / 2, (h - turned.height()) / 2, turned);
        }
    } else {
        const QSize size = grow ? RotatedSize(w, h, a) : QSize(w, h);
        // The grown canvas can be far larger than the source, so its size is checked before it is
        // allocated.
        ImagingLimits::CheckHeaderSize(size.width(), size.height(), "turned picture");
        const bool alpha = source.hasAlphaChannel() || fill.alpha() != 255;
        // Painting is done in premultiplied form when alpha is needed and converted back to plain
        // ARGB32 after the last band.
        result = QImage(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (result.isNull())
            QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "Turned picture is too large");
        result.fill(fill);
        // Read from the last call to the first: the picture's centre moves to the origin, the
        // picture turns there, and the origin moves to the canvas centre. Another order would turn
        // it about a corner.
        QTransform t;
        t.translate(size.width() / 2.0, size.height() / 2.0);
        t.rotate(a / 100.0);
        t.translate(-w / 2.0, -h / 2.0);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, (flags & RotateResample) != 0);
        painter.setRenderHint(QPainter::Antialiasing, (flags & RotateResample) != 0);
        painter.setTransform(t);
        // In bands, so that a long turn reports progress and can be cancelled.
        const int bands = std::min(20, std::max(1, size.height() / 64));
        // Each band draws the whole source through a narrow clip. A height of 300 gives 300 / 64 =
        // 4 bands.
        for (int b = 0; b < bands; ++b) {
            // Each band starts where the one before ended, so no row is missed or drawn twice: 300
            // rows in 4 bands split at 75, 150 and 225.
            const int top = size.height() * b / bands;
            const int bottom = size.height() * (b + 1) / bands;
            // The clip is given in canvas pixels: set it while no transform applies.
            painter.resetTransform();
            painter.setClipRect(QRect(0, top, size.width(), bottom - top));
            painter.setTransform(t);
            painter.drawImage(0, 0, source);
            reporter.ReportStep(b + 1, bands);
        }
        // The painter must release the image before the conversion below replaces it.
        painter.end();
        if (alpha)
            result = result.convertToFormat(QImage::Format_ARGB32);
    }
    reporter.Report(100);
    image.SetImage(result);
}

void ImageOperations::Trim(RasterImage& image, int left, int top, int width, int height)
{
    RequirePixels(image);
    const QRect wanted(left, top, width, height);
    // A rectangle that reaches outside is cut down: left -10 and width 50 keep columns 0 to 39.
    const QRect kept = wanted.intersected(image.GetImage().rect());
    // The sizes are tested on their own because a QRect with negative size can still give a
    // non-empty intersection.
    if (width <= 0 || height <= 0 || kept.isEmpty())
        QN_THROW_IMAGING(QNImagingException::InvalidArgument,
                         "Trim rectangle leaves nothing of the picture");
    if (kept == image.GetImage().rect())
        return;
    image.SetImage(image.GetImage().copy(kept));
}

void ImageOperations::Trim(RasterImage& image, const Rectangle& r)
{
    // The smaller coordinates become the origin and the sizes lose their sign; the other overload
    // then does the checks and the cut.
    const int left = std::min(r.GetX1(), r.GetX2());
    const int top = std::min(r.GetY1(), r.GetY2());
    Trim(image, left, top, std::abs(r.GetWidth()), std::abs(r.GetHeight()));
}

void ImageOperations::Flip(RasterImage& image)
{
    RequirePixels(image);
    // The arguments of mirrored are horizontal, then vertical; Reverse passes them the other way
    // round.
    image.SetImage(image.GetImage().mirrored(false, true));
}

void ImageOperations::Reverse(RasterImage& image)
{
    RequirePixels(image);
    image.SetImage(image.GetImage().mirrored(true, false));
}

void ImageOperations::StretchIntensity(RasterImage& image, const ProgressCallback& progress)
{
    RequirePixels(image);
    ProgressReporter reporter(progress);
    reporter.Report(0);
    QImage work = WorkingCopy(image.GetImage());
    int low = 0;
    int high = 0;
    // Measuring takes the first half of the progress, mapping the second.
    ValueRange(work, low, high, reporter, 0, 50);
    // Also guards the division by the span below.
    if (high <= low) {
        reporter.Report(100);
        return;
    }
    const int full = FullValue(work);
    std::vector<int> table(static_cast<size_t>(full) + 1);
    const long long span = high - low;
    for (int v = 0; v <= full; ++v) {
        // Clamping matters for unused palette entries, which may lie outside the measured range
        // but are mapped too.
        const long long c = std::clamp(v, low, high) - low;
        // Half the span is added to round to nearest: with low 50, high 200 and full value 255, v
        // = 125 gives (75 * 255 + 75) / 150 = 128. At 16 bits the product can exceed an int, hence
        // long long.
        table[static_cast<size_t>(v)] = static_cast<int>((c * full + span / 2) / span);
    }
    ApplyTable(work, table, reporter, 50, 100);
    image.SetImage(work);
}

void ImageOperations::GammaCorrect(RasterImage& image, int gamma, const ProgressCallback& progress)
{
    RequirePixels(image);
    if (gamma < 1 || gamma > 200)
        QN_THROW_IMAGING(QNImagingException::InvalidArgument,
                         "Gamma " + std::to_string(gamma) + " is outside 1 to 200");
    ProgressReporter reporter(progress);
    reporter.Report(0);
    // Exponent 1 would map each value to itself, so the copy and the pass over the pixels are
    // saved.
    if (gamma == 100) {
        reporter.Report(100);
        return;
    }
    QImage work = WorkingCopy(image.GetImage());
    const int full = FullValue(work);
    const double exponent = 100.0 / gamma;
    std::vector<int> table(static_cast<size_t>(full) + 1);
    // v / full runs from 0 to 1, so results stay within 0 to full and both ends stay fixed. With
    // gamma 200 the exponent is 0.5, and 64 of 255 becomes 255 * sqrt(0.251) = 127.75, rounded to
    // 128.
    for (int v = 0; v <= full; ++v)
        table[static_cast<size_t>(v)] =
            static_cast<int>(std::lround(full * std::pow(double(v) / full, exponent)));
    ApplyTable(work, table, reporter, 0, 100);
    image.SetImage(work);
}
