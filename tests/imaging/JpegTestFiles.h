#ifndef QN_TESTS_JPEGTESTFILES_H
#define QN_TESTS_JPEGTESTFILES_H

// JPEGs made for the tests: encoded by Qt, and progressive ones whose headers claim other sizes
// and whose scans are many.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <string>

namespace QNJpegTestFiles {

inline std::string Encoded(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes.toStdString();
}

// A progressive JPEG of 16 x 16 pixels (grey or colour), its frame header made to claim
// another size (every component then sampled in full), its last scan given extra times more
// and, when comment is set, a comment segment holding it after the first scan.
inline std::string Progressive(int width, int height, bool grey, int extraScans, const std::string& comment = std::string())
{
    QImage image(16, 16, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(grey ? qRgb(90, 90, 90) : qRgb(200, 30, 30));
    std::string s = Encoded(image, "jpeg", true);
    const std::size_t sof = s.find("\xFF\xC2");
    EXPECT_NE(sof, std::string::npos);
    s[sof + 5] = static_cast<char>(height >> 8);
    s[sof + 6] = static_cast<char>(height & 0xFF);
    s[sof + 7] = static_cast<char>(width >> 8);
    s[sof + 8] = static_cast<char>(width & 0xFF);
    const int components = static_cast<unsigned char>(s[sof + 9]);
    for (int c = 0; c < components && (width != 16 || height != 16); ++c)
        s[sof + 10 + 3 * c + 1] = '\x11';
    const std::size_t end = s.rfind("\xFF\xD9");
    const std::size_t lastScan = s.rfind("\xFF\xDA");
    const std::string scan = s.substr(lastScan, end - lastScan);
    std::string out = s.substr(0, end);
    if (!comment.empty()) {
        const std::size_t second = out.find("\xFF\xDA", out.find("\xFF\xDA") + 2);
        const std::size_t length = comment.size() + 2;
        out.insert(second, std::string("\xFF\xFE", 2) + static_cast<char>(length >> 8) +
                               static_cast<char>(length & 0xFF) + comment);
    }
    for (int i = 0; i < extraScans; ++i)
        out += scan;
    return out + "\xFF\xD9";
}

} // namespace QNJpegTestFiles

#endif
