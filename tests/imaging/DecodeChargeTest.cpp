// Small files whose headers claim large pictures: every reader charges what its decoder
// really holds, decided from the header, and a picture beyond the process's decode budget is
// refused before anything is decoded, its size named. The budget is one for the process: the
// decodes of all threads together stay within it.

#include "../support/TestSupport.h"
#include "ImagingTestSupport.h"
#include "CostlyMetafiles.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileReader.h"
#include "filecomments/QNImageComments.h"
#include "imaging/ThumbnailMaker.h"
#include "picture/DecodeBudget.h"
#include "picture/DecodeCharge.h"
#include "picture/DecodeDeadline.h"
#include "picture/QNImagingException.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <tiffio.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using QNImagingTest::FailureOf;

constexpr int Huge = 16000;

void Put32(std::string& s, std::size_t at, std::uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(big ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
}

std::string Chunk(const std::string& type, const std::string& data)
{
    std::string out(4, '\0');
    Put32(out, 0, static_cast<std::uint32_t>(data.size()), true);
    out += type + data;
    const std::string crcOver = type + data;
    std::string crc(4, '\0');
    Put32(crc, 0, static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(crcOver.data()),
                                                      static_cast<uInt>(crcOver.size()))),
          true);
    return out + crc;
}

// A PNG of that header whose data is a few rows' worth of zeros.
std::string Png(int width, int height, int depth, int colourType)
{
    std::string ihdr(13, '\0');
    Put32(ihdr, 0, static_cast<std::uint32_t>(width), true);
    Put32(ihdr, 4, static_cast<std::uint32_t>(height), true);
    ihdr[8] = static_cast<char>(depth);
    ihdr[9] = static_cast<char>(colourType);
    const std::string zeros(4096, '\0');
    uLongf packed = compressBound(static_cast<uLong>(zeros.size()));
    std::string idat(packed, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &packed, reinterpret_cast<const Bytef*>(zeros.data()),
             static_cast<uLong>(zeros.size()));
    idat.resize(packed);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", "");
}

// A JPEG of 16 x 16 pixels written progressive (or baseline), its frame header then made to
// claim the size, every component sampled in full.
std::string Jpeg(int width, int height, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(QImage(16, 16, QImage::Format_RGB32)));
    std::string s = bytes.toStdString();
    const std::size_t sof = s.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    s[sof + 5] = static_cast<char>(height >> 8);
    s[sof + 6] = static_cast<char>(height & 0xFF);
    s[sof + 7] = static_cast<char>(width >> 8);
    s[sof + 8] = static_cast<char>(width & 0xFF);
    const int components = static_cast<unsigned char>(s[sof + 9]);
    for (int c = 0; c < components; ++c)
        s[sof + 10 + 3 * c + 1] = '\x11';
    return s;
}

// A JPEG of 16 x 16 pixels with the segments given after its start: each (marker, body).
std::string JpegWithSegments(const std::vector<std::pair<int, std::string>>& segments)
{
    const std::string plain = Jpeg(16, 16, false);
    std::string out = plain.substr(0, 2);
    for (const auto& [marker, body] : segments) {
        const std::size_t length = body.size() + 2;
        out += '\xFF';
        out += static_cast<char>(marker);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
        out += body;
    }
    return out + plain.substr(2);
}

// Extended XMP as a writer splits a large packet: APP1 segments of up to 64 KB.
std::vector<std::pair<int, std::string>> ExtendedXmp(std::size_t bytes)
{
    const std::string id("http://ns.adobe.com/xmp/extension/\0", 35);
    const std::string head = id + std::string(32, '0') + std::string(8, '\0'); // digest, length, offset
    const std::size_t part = 65000;
    std::vector<std::pair<int, std::string>> segments;
    for (std::size_t done = 0; done < bytes; done += part)
        segments.push_back({0xE1, head + std::string(std::min(part, bytes - done), ' ')});
    return segments;
}

// A TIFF of 16 x 16 grey pixels with the packet in the tag (XMP 700, IPTC 33723, Photoshop
// 34377), written by libtiff.
void TiffWithPacket(const std::string& path, int tag, const std::string& packet)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, tag, static_cast<std::uint32_t>(packet.size()), packet.data());
    const std::string strip(256, '\x80');
    ASSERT_GT(TIFFWriteEncodedStrip(tiff, 0, const_cast<char*>(strip.data()), 256), 0);
    TIFFClose(tiff);
}

// A lossless WebP of 1 x 1 pixel with an XMP chunk of the packet after its pixels.
std::string WebpWithXmp(const std::string& packet)
{
    // VP8L: signature, 14-bit width and height less one, no alpha, version 0, then a tiny
    // stream (one green pixel) as encoders write it.
    const std::string vp8l("\x2f\x00\x00\x00\x00\x07\x10\x11\x11\x88\x88\xfe\x07\x00", 14);
    std::string body = "WEBP";
    body += "VP8L";
    std::string size(4, '\0');
    Put32(size, 0, static_cast<std::uint32_t>(vp8l.size()), false);
    body += size + vp8l;
    Put32(size, 0, static_cast<std::uint32_t>(packet.size()), false);
    body += "XMP " + size + packet + (packet.size() % 2 ? std::string(1, '\0') : std::string());
    Put32(size, 0, static_cast<std::uint32_t>(body.size()), false);
    return "RIFF" + size + body;
}

// A PNG of 16 x 16 grey pixels with the text chunks given, put before its pixels.
std::string PngWithText(const std::vector<std::string>& chunks)
{
    const std::string plain = Png(16, 16, 8, 0);
    const std::size_t idat = plain.find("IDAT") - 4;
    std::string text;
    for (const std::string& c : chunks)
        text += c;
    return plain.substr(0, idat) + text + plain.substr(idat);
}

std::string Deflated(const std::string& text)
{
    uLongf packed = compressBound(static_cast<uLong>(text.size()));
    std::string out(packed, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &packed, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 1);
    out.resize(packed);
    return out;
}

// A GIF whose screen and one frame claim the size, with two pixels of data.
std::string Gif(int width, int height)
{
    std::string s("GIF89a", 6);
    auto put16 = [&s](int v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    put16(width);
    put16(height);
    s += std::string("\x80\0\0", 3);                 // a global table of two colours
    s += std::string("\0\0\0\xFF\xFF\xFF", 6);
    s += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8); // graphic control
    s += '\x2C';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    s += '\0';
    s += std::string("\x02\x02\x4C\x01\x00\x3B", 6); // the data, the trailer
    return s;
}

// An 8-bit run-length BMP that says nothing but "end of bitmap".
std::string RleBmp(int width, int height)
{
    std::string s(54 + 1024 + 2, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, static_cast<std::uint32_t>(s.size()), false);
    Put32(s, 10, 54 + 1024, false);
    Put32(s, 14, 40, false);
    Put32(s, 18, static_cast<std::uint32_t>(width), false);
    Put32(s, 22, static_cast<std::uint32_t>(height), false);
    s[26] = 1;
    s[28] = 8;
    Put32(s, 30, 1, false); // RLE8
    s[s.size() - 2] = 0;
    s[s.size() - 1] = 1;
    return s;
}

// A deflated TIFF whose strips hold zeros, written by libtiff.
void DeflateTiff(const std::string& path, int width, int height, int bits, int samples)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    // One strip of zeros: tiny once deflated.
    const std::string strip(static_cast<std::size_t>(TIFFScanlineSize(tiff)) * 64, '\0');
    ASSERT_GT(TIFFWriteEncodedStrip(tiff, 0, const_cast<char*>(strip.data()), static_cast<tmsize_t>(strip.size())), 0);
    TIFFClose(tiff);
}

// Comments past the limit are not read: the list is empty, the descriptions say why, and
// nothing was charged for them.
void ExpectLeftOut(const QNImageComments& comments, bool leftOut)
{
    const std::vector<std::string> notes = comments.GetDescriptive().notes;
    const bool noted = std::any_of(notes.begin(), notes.end(),
                                   [](const std::string& n) { return n.find("metadata was left out") != std::string::npos; });
    EXPECT_EQ(noted, leftOut);
    if (leftOut) {
        EXPECT_TRUE(comments.IsEmpty());
        EXPECT_EQ(DecodeBudget::Instance().Peak(), 0);
    }
}

} // namespace

// A file claiming a large picture is refused from its header when its decode would hold more
// than the budget. A picture of one byte a pixel is not: its thumbnail is made from it reduced
// a band at a time, which holds little more than the picture, and is charged that.
TEST(DecodeCharge, SmallFilesClaimingLargePicturesAreRefusedBeforeTheDecode)
{
    QNTest::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        int width;
        int height;
        bool whole; // refused: the whole decode and the thumbnail's; else only charged
    };
    const std::vector<Case> cases = {
        {"progressive JPEG", [](const std::string& p) { QNTest::WriteFile(p, Jpeg(Huge, Huge, true)); }, Huge, Huge,
         true},
        {"grey PNG", [](const std::string& p) { QNTest::WriteFile(p, Png(Huge, Huge, 8, 0)); }, Huge, Huge, false},
        {"palette PNG", [](const std::string& p) { QNTest::WriteFile(p, Png(Huge, Huge, 8, 3)); }, Huge, Huge, false},
        {"RGBA16 PNG", [](const std::string& p) { QNTest::WriteFile(p, Png(12000, 12000, 16, 6)); }, 12000, 12000,
         true},
        {"RLE BMP", [](const std::string& p) { QNTest::WriteFile(p, RleBmp(Huge, Huge)); }, Huge, Huge, false},
        {"deflate TIFF", [](const std::string& p) { DeflateTiff(p, Huge, Huge, 8, 1); }, Huge, Huge, false},
        {"deflate RGB16 TIFF", [](const std::string& p) { DeflateTiff(p, 12000, 12000, 16, 3); }, 12000, 12000, true},
        // Decoded at four bytes a pixel, with a second picture to restore frames from.
        {"GIF", [](const std::string& p) { QNTest::WriteFile(p, Gif(Huge, Huge)); }, Huge, Huge, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "claims").string();
        c.write(path);
        EXPECT_LT(QNTest::ReadFile(path).size(), 1024u * 1024u);
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        DecodeBudget::Instance().ResetPeak();
        const auto started = std::chrono::steady_clock::now();
        const auto thumbnail = FailureOf([&] { ThumbnailMaker::FromFile(path); });
        if (c.whole) {
            EXPECT_EQ(thumbnail.first, QNImagingException::PictureTooLarge) << thumbnail.second;
            EXPECT_NE(thumbnail.second.find(size), std::string::npos) << thumbnail.second;
            EXPECT_NE(thumbnail.second.find(path), std::string::npos) << thumbnail.second;
            EXPECT_EQ(FailureOf([&] { ImageFileReader::Load(path); }).first, QNImagingException::PictureTooLarge);
            // Refused from the header: no decoder ran.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        } else {
            // Read, or refused as the damaged file it is (the claim has no pixels behind it).
            EXPECT_NE(thumbnail.first, QNImagingException::PictureTooLarge) << thumbnail.second;
            const std::int64_t picture = std::int64_t(c.width) * c.height;
            EXPECT_GE(DecodeBudget::Instance().Peak(), picture);
            EXPECT_LT(DecodeBudget::Instance().Peak(), picture + picture / 4);
        }
        EXPECT_EQ(DecodeBudget::Instance().InUse(), 0);
    }
}

// A progressive JPEG whose last scan is repeated thousands of times (each refines the whole
// picture again) is refused from its header, before a minute of decoding; one of an
// encoder's usual count of scans is read.
TEST(DecodeCharge, AJpegOfThousandsOfScansIsRefusedBeforeTheDecode)
{
    const std::string progressive = Jpeg(64, 48, true);
    const std::size_t lastScan = progressive.rfind("\xFF\xDA");
    const std::size_t end = progressive.rfind("\xFF\xD9");
    ASSERT_NE(lastScan, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string scan = progressive.substr(lastScan, end - lastScan);
    QNTest::TempDir dir;
    struct Case {
        const char* name;
        int repeats;
        bool refused;
    };
    const Case cases[] = {{"as written", 0, false}, {"100 more scans", 100, false}, {"30,000 more scans", 30000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = progressive.substr(0, end);
        for (int i = 0; i < c.repeats; ++i)
            bytes += scan;
        bytes += "\xFF\xD9";
        const std::string path = (dir / "scans.jpg").string();
        QNTest::WriteFile(path, bytes);
        const auto started = std::chrono::steady_clock::now();
        const auto failure = FailureOf([&] { ImageFileReader::Load(path); });
        if (c.refused) {
            EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge) << failure.second;
            EXPECT_NE(failure.second.find("JPEG scans"), std::string::npos) << failure.second;
            EXPECT_NE(failure.second.find(path), std::string::npos) << failure.second;
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        } else {
            EXPECT_EQ(failure.first, 0) << failure.second;
        }
    }
}

// Text chunks and the metadata packets in them are counted as they inflate, before exiv2 or
// Qt's reader hold them: past the limit the comments are left out with a note; Qt's reader
// keeps the text beside the pixels and cannot be told not to, so the picture is refused there,
// and charged its text within it. (A 2 MB file of 500 compressed chunks once took 5.5 GB and
// ended in std::bad_alloc, a 100 MB packet 946 MB.)
TEST(DecodeCharge, TextChunksAreCountedInflatedAndLimited)
{
    const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                            "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/png</dc:format>"
                            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    const std::string padding(4 << 20, ' ');
    const std::string bomb = Chunk("zTXt", std::string("Comment\0\0", 9) + Deflated(padding));
    std::vector<std::string> bombs(500, bomb);
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool refused; // the comments are left out, the picture refused
    };
    const std::vector<Case> cases = {
        {"an XMP packet", {Chunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp)}, false},
        {"a compressed comment of 4 MB", {bomb}, false},
        {"500 compressed comments of 4 MB", bombs, true},
        {"an XMP packet of 40 MB",
         {Chunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp + std::string(40 << 20, ' '))}, true},
        {"a compressed XMP packet of 40 MB",
         {Chunk("iTXt", std::string("XML:com.adobe.xmp\0\1\0\0\0", 22) + Deflated(xmp + std::string(40 << 20, ' ')))},
         true},
    };
    QNTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / "text.png").string();
        QNTest::WriteFile(path, PngWithText(c.chunks));
        EXPECT_LT(QNTest::ReadFile(path).size(), 45u * 1024 * 1024);
        DecodeBudget::Instance().ResetPeak();
        QNImageComments comments;
        const auto failure = FailureOf([&] { comments.ReadFromFile(path); });
        EXPECT_EQ(failure.first, 0) << failure.second;
        ExpectLeftOut(comments, c.refused);
        EXPECT_EQ(DecodeBudget::Instance().InUse(), 0);
        // Qt's reader keeps the text beside the pixels: charged, or refused past the limit.
        const auto load = FailureOf([&] { ImageFileReader::Load(path); });
        EXPECT_EQ(load.first, c.refused ? QNImagingException::PictureTooLarge : 0) << load.second;
        if (c.refused) {
            EXPECT_NE(load.second.find("text chunks inflate"), std::string::npos) << load.second;
        } else {
            EXPECT_GT(ImageFileReader::ReadInfo(path).decoderBytes, 0);
        }
    }
}

// The metadata packets of JPEG, TIFF and WebP files are counted from their segment, tag and
// chunk sizes before libjpeg, libtiff or exiv2 hold them: past the limit the comments are left
// out with a note and the picture is read, charged the packets its decoder holds; within it
// they are read and charged.
TEST(DecodeCharge, MetadataPacketsAreCountedAndLimited)
{
    const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                            "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format>"
                            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    const std::string xmpId("http://ns.adobe.com/xap/1.0/\0", 29);
    const std::string big(40 << 20, ' ');
    struct Case {
        const char* name;
        const char* suffix;
        std::function<void(const std::string&)> write;
        bool refused;
        bool picture; // the picture is refused with its comments
    };
    const std::vector<Case> cases = {
        {"JPEG with an XMP packet", "jpg",
         [&](const std::string& p) { QNTest::WriteFile(p, JpegWithSegments({{0xE1, xmpId + xmp}})); }, false, true},
        {"JPEG with 40 MB of extended XMP", "jpg",
         [&](const std::string& p) { QNTest::WriteFile(p, JpegWithSegments(ExtendedXmp(40u << 20))); }, true, true},
        {"JPEG with 40 MB of IPTC segments", "jpg",
         [&](const std::string& p) {
             std::vector<std::pair<int, std::string>> segments(650, {0xED, "Photoshop 3.0" + std::string(65000, '\0')});
             QNTest::WriteFile(p, JpegWithSegments(segments));
         },
         true, true},
        {"TIFF with an XMP packet", "tif", [&](const std::string& p) { TiffWithPacket(p, 700, xmp); }, false, true},
        {"TIFF with a 40 MB XMP packet", "tif", [&](const std::string& p) { TiffWithPacket(p, 700, xmp + big); }, true,
         true},
        {"TIFF with a 40 MB IPTC block", "tif", [&](const std::string& p) { TiffWithPacket(p, 33723, big); }, true, true},
        {"TIFF with a 40 MB Photoshop block", "tif", [&](const std::string& p) { TiffWithPacket(p, 34377, big); }, true,
         true},
        {"WebP with a 40 MB XMP packet", "webp", [&](const std::string& p) { QNTest::WriteFile(p, WebpWithXmp(xmp + big)); },
         true, false},
    };
    QNTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (std::string("packets.") + c.suffix)).string();
        c.write(path);
        DecodeBudget::Instance().ResetPeak();
        QNImageComments comments;
        const auto failure = FailureOf([&] { comments.ReadFromFile(path); });
        EXPECT_EQ(failure.first, 0) << failure.second;
        ExpectLeftOut(comments, c.refused);
        if (!c.refused) {
            EXPECT_GE(DecodeBudget::Instance().Peak(), std::int64_t(xmp.size()));
        }
        EXPECT_EQ(DecodeBudget::Instance().InUse(), 0);
        if (c.picture) {
            const auto load = FailureOf([&] { ImageFileReader::Load(path); });
            EXPECT_EQ(load.first, 0) << load.second;
            EXPECT_GE(ImageFileReader::ReadInfo(path).decoderBytes, c.refused ? std::int64_t(40) << 20 : std::int64_t(xmp.size()));
        }
    }
}

// A conversion holds the decode, then the picture and the writer's copy of it: the larger of
// the two, not twice the decode (a camera RAW decoder holds several times its picture, but
// only while it decodes).
TEST(DecodeCharge, AConversionIsChargedItsDecodeOrThePictureTwice)
{
    struct Case {
        const char* name;
        int bits;
        std::int64_t decoderBytes;
        std::int64_t expected; // for 1000 x 1000 pixels
    };
    const Case cases[] = {
        {"8-bit palette", 8, 0, 2 * 1000000},
        {"24-bit colour", 24, 0, 2 * 4000000},
        {"48-bit colour", 48, 0, 2 * 8000000},
        {"a decoder holding three times the picture", 48, 24000000, 8000000 + 24000000},
        {"a decoder holding a strip", 24, 4000, 2 * 4000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFileInfo info;
        info.format = "tiff";
        info.width = 1000;
        info.height = 1000;
        info.bitsPerPixel = c.bits;
        info.decoderBytes = c.decoderBytes;
        EXPECT_EQ(ImageFileReader::ConversionBytes(info, FileFormatCodes::Png), c.expected);
    }
}

// A grey or bilevel TIFF saved as PNG is written as decoded: the charge is the picture and a
// little, so that such conversions run side by side; every other path keeps the copy's charge.
TEST(DecodeCharge, AGreyTiffSavedAsPngIsChargedItsPictureWithoutACopy)
{
    struct Case {
        const char* name;
        int bits;
        bool grey;
        int orientation;
        int formatCode;
        bool copied; // charged a converted copy of the picture
    };
    const Case cases[] = {
        {"8-bit grey", 8, true, 1, FileFormatCodes::Png, false},
        {"16-bit grey", 16, true, 1, FileFormatCodes::Png, false},
        {"bilevel", 1, true, 1, FileFormatCodes::Png, false},
        {"8-bit palette", 8, false, 1, FileFormatCodes::Png, true},
        {"4-bit grey, widened to an 8-bit palette", 4, true, 1, FileFormatCodes::Png, true},
        {"turned by its orientation", 8, true, 6, FileFormatCodes::Png, true},
        {"saved as JPEG", 16, true, 1, FileFormatCodes::Jpeg, true},
        {"saved as TIFF", 8, true, 1, FileFormatCodes::Tiff, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFileInfo info;
        info.format = "tiff";
        info.width = 16000;
        info.height = 16000;
        info.bitsPerPixel = c.bits;
        info.grey = c.grey;
        info.orientation = c.orientation;
        info.decoderBytes = 16000 * 64;
        const std::int64_t picture = std::int64_t(16000) * 16000 * (c.bits == 16 ? 2 : 1);
        const std::int64_t bytes = ImageFileReader::ConversionBytes(info, c.formatCode);
        if (c.copied) {
            EXPECT_EQ(bytes, 2 * picture);
        } else {
            EXPECT_GE(bytes, ImageFileReader::DecodeBytes(info, QSize()));
            EXPECT_GT(bytes, picture + picture / 128); // the written file, held with its comments
            EXPECT_LT(bytes, picture + picture / 8); // and the thumbnail's band
        }
    }
}

TEST(DecodeCharge, AGreyTiffSaysItIsGrey)
{
    QNTest::TempDir dir;
    struct Case {
        const char* name;
        int samples;
        int photometric;
        bool alpha;
        bool grey;
    };
    const Case cases[] = {
        {"black is zero", 1, PHOTOMETRIC_MINISBLACK, false, true},
        {"white is zero", 1, PHOTOMETRIC_MINISWHITE, false, true},
        {"grey with alpha", 2, PHOTOMETRIC_MINISBLACK, true, false},
        {"palette", 1, PHOTOMETRIC_PALETTE, false, false},
        {"RGB", 3, PHOTOMETRIC_RGB, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (std::string(c.name) + ".tif")).string();
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.photometric);
        if (c.alpha) {
            const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            std::vector<std::uint16_t> map(256, 0);
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        std::vector<unsigned char> row(std::size_t(8) * c.samples, 0);
        for (std::uint32_t y = 0; y < 2; ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
        TIFFClose(tiff);
        EXPECT_EQ(ImageFileReader::ReadInfo(path).grey, c.grey);
    }
}

TEST(DecodeCharge, AProgressiveJpegIsChargedItsCoefficients)
{
    // 64 x 48, all components at full resolution: three planes of 8 x 6 blocks of 128 bytes.
    const std::string progressive = Jpeg(64, 48, true);
    const std::string baseline = Jpeg(64, 48, false);
    QNTest::TempDir dir;
    const std::string p = (dir / "p.jpg").string();
    const std::string b = (dir / "b.jpg").string();
    QNTest::WriteFile(p, progressive);
    QNTest::WriteFile(b, baseline);
    EXPECT_EQ(ImageFileReader::ReadInfo(p).decoderBytes, 3 * 8 * 6 * 128);
    EXPECT_EQ(ImageFileReader::ReadInfo(b).decoderBytes, 0);
    EXPECT_EQ(ImageFileReader::DecodeBytes(ImageFileReader::ReadInfo(p), QSize()),
              64 * 48 * 4 + 3 * 8 * 6 * 128);
}

TEST(DecodeCharge, TheBudgetIsSharedByAllThreadsAndRefusesWhatPassesIt)
{
    DecodeBudget& budget = DecodeBudget::Instance();
    budget.SetLimit(1000);
    budget.ResetPeak();
    const auto failure = FailureOf([] { const DecodeCharge charge(1001, "big.png (40 x 40 pixels)"); });
    EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge);
    EXPECT_NE(failure.second.find("big.png (40 x 40 pixels)"), std::string::npos) << failure.second;

    std::atomic<bool> second{false};
    std::thread other;
    {
        const DecodeCharge first(600, "first");
        // Charges made under a held one are covered by it: no wait on itself.
        const DecodeCharge inner(600, "inner");
        EXPECT_EQ(budget.InUse(), 600);
        other = std::thread([&] {
            const DecodeCharge charge(600, "second");
            second = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(second.load()) << "two charges passed the budget together";
    }
    other.join();
    EXPECT_TRUE(second.load());
    EXPECT_EQ(budget.Peak() <= 1000, true);
    EXPECT_EQ(budget.InUse(), 0);
    budget.SetLimit(0);
    EXPECT_EQ(budget.Limit(), DecodeBudget::DefaultBytes());
}

// Resident memory of the process in MB.
double ResidentMB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// A worker's freed decode memory stays in its thread's arena unless given back: the release of a
// large charge gives it back, that of a small one does not bother.
TEST(DecodeCharge, TheReleaseOfALargeChargeGivesFreedMemoryBack)
{
    double freed = 0;
    double afterSmall = 0;
    double afterLarge = 0;
    std::thread worker([&] {
        // 100 MB in pieces, each pinned by a small block after it, so that no free at the top
        // of the heap gives the pieces back by itself.
        std::vector<char*> pieces;
        std::vector<char*> pins;
        for (int i = 0; i < 1600; ++i) {
            pieces.push_back(static_cast<char*>(std::malloc(64 * 1024)));
            std::memset(pieces.back(), i, 64 * 1024);
            pins.push_back(static_cast<char*>(std::malloc(32)));
        }
        for (char* p : pieces)
            std::free(p);
        freed = ResidentMB();
        { const DecodeCharge small(DecodeBudget::ReturnedBytes / 4, "small"); }
        afterSmall = ResidentMB();
        { const DecodeCharge large(DecodeBudget::ReturnedBytes, "large"); }
        afterLarge = ResidentMB();
        for (char* p : pins)
            std::free(p);
    });
    worker.join();
    EXPECT_GT(afterSmall, freed - 50) << "a small release gave the memory back";
    EXPECT_LT(afterLarge, freed - 80) << "freed " << freed << " MB, after the release " << afterLarge << " MB";
}

TEST(DecodeCharge, ADecodePastItsDeadlineFails)
{
    QNTest::TempDir dir;
    const std::string jpeg = (dir / "a.jpg").string();
    const std::string tiff = (dir / "a.tif").string();
    ASSERT_TRUE(QImage(64, 48, QImage::Format_RGB32).save(QString::fromStdString(jpeg), "jpeg"));
    DeflateTiff(tiff, 64, 64, 8, 1);
    for (const std::string& path : {jpeg, tiff}) {
        SCOPED_TRACE(path);
        const DecodeDeadline deadline(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto failure = FailureOf([&] { ImageFileReader::Load(path); });
        EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge);
        EXPECT_NE(failure.second.find("seconds to decode"), std::string::npos) << failure.second;
    }
    // A metafile stops drawing between its records.
    const std::string wmf = (dir / "a.wmf").string();
    const QByteArray clipArt = QNImagingTest::CostlyMetafiles::ClipArt(400, 50);
    QNTest::WriteFile(wmf, clipArt.toStdString());
    {
        const DecodeDeadline deadline(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto failure = FailureOf([&] { ImageFileReader::Load(wmf); });
        EXPECT_EQ(failure.first, QNImagingException::PictureTooLarge);
        EXPECT_NE(failure.second.find("seconds to draw"), std::string::npos) << failure.second;
    }
    EXPECT_EQ(ImageFileReader::Load(wmf).GetImage().size(), QSize(400, 400));
    // Without a passed deadline the same files load.
    EXPECT_EQ(ImageFileReader::Load(jpeg).GetImage().size(), QSize(64, 48));
    EXPECT_EQ(ImageFileReader::Load(tiff).GetImage().size(), QSize(64, 64));
}
