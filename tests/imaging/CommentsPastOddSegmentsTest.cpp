// A JPEG's segments are followed for its metadata as libjpeg follows them for its pixels: over
// stray bytes and over a comment or application segment of a length below 2 (FF FE 00 00), so
// that the Exif, XMP and IPTC after such bytes are read, and a packet there too costly to
// parse is seen, charged and left out like any other.

#include "../support/TestSupport.h"
#include "filecomments/IptcXmpWriter.h"
#include "filecomments/JpegSegmentList.h"
#include "filecomments/MetadataPackets.h"
#include "filecomments/QNImageComments.h"
#include "filecomments/XmpPacketFilter.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using QNTest::TempDir;

std::string Packet(const std::string& properties)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:ns='http://example.com/ns/'>"
           "<dc:creator><rdf:Seq><rdf:li>Anna Lind</rdf:li></rdf:Seq></dc:creator>" +
           properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// A JPEG with a camera model, an IPTC keyword and that XMP packet, and those bytes between its
// start of image and all of them.
std::string Jpeg(const TempDir& dir, const std::string& name, const std::string& packet, const std::string& before)
{
    const std::string path = (dir / name).string();
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "JPEG"));
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        image->exifData()["Exif.Image.Model"] = "Model 300";
        image->iptcData()["Iptc.Application2.Keywords"] = "harbour";
        image->setXmpPacket(packet);
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    std::string bytes = QNTest::ReadFile(path);
    bytes.insert(2, before);
    QNTest::WriteFile(path, bytes);
    return path;
}

} // namespace

TEST(CommentsPastOddSegments, MetadataAfterStrayBytesOrAShortSegmentIsRead)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string before;
    };
    const Case cases[] = {
        {"a comment of length 0", std::string("\xFF\xFE\x00\x00", 4)},
        {"an application segment of length 1", std::string("\xFF\xE5\x00\x01", 4)},
        {"stray bytes", std::string("\x00\x17\x42", 3)},
        {"fill bytes and a stuffed zero", std::string("\xFF\xFF\xFF\x00", 4)},
        {"all of them", std::string("\x17\xFF\xFE\x00\x00\x01\xFF\xFF\xE2\x00\x00", 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Jpeg(dir, "odd.jpg", Packet(""), c.before);
        QNImageComments comments;
        comments.ReadFromFile(path);
        EXPECT_EQ(comments.GetValues().camera.value_or(""), "Model 300");
        const DescriptiveMetadata values = comments.GetDescriptive();
        EXPECT_EQ(values.creator, "Anna Lind");
        EXPECT_EQ(values.keywords, std::vector<std::string>{"harbour"});
        // The header segments the comments reader keeps (the Exif block among them).
        const std::vector<std::string> segments = JpegSegmentList::Read(path);
        EXPECT_TRUE(std::any_of(segments.begin(), segments.end(), [](const std::string& s) {
            return s.compare(4, 6, std::string("Exif\0\0", 6)) == 0;
        }));
        EXPECT_FALSE(JpegSegmentList::ExifSegment(path).empty());
    }
}

// A packet past the parse limits behind such bytes is left out with its reason (it was once
// not seen by the check, and the library parsed it whole), and counted by the charge.
TEST(CommentsPastOddSegments, ACostlyPacketBehindThemIsLeftOut)
{
    TempDir dir;
    std::string wide;
    for (int i = 0; i < int(XmpPacketFilter::MostNodeProperties) + 100; ++i)
        wide += "<ns:p" + std::to_string(i) + ">v</ns:p" + std::to_string(i) + ">";
    for (const std::string& before : {std::string("\x00\x17", 2), std::string("\xFF\xFE\x00\x00", 4)}) {
        SCOPED_TRACE(before.size());
        const std::string path = Jpeg(dir, "costly.jpg", Packet(wide), before);
        EXPECT_GT(MetadataPackets::Bytes(path, std::int64_t(1) << 30), std::int64_t(wide.size()));
        ASSERT_EQ(MetadataPackets::XmpPackets(path, std::int64_t(1) << 30).size(), 1u);
        QNImageComments comments;
        comments.ReadFromFile(path);
        const DescriptiveMetadata values = comments.GetDescriptive();
        EXPECT_EQ(values.creator, "");
        EXPECT_EQ(values.keywords, std::vector<std::string>{"harbour"});
        EXPECT_EQ(comments.GetValues().camera.value_or(""), "Model 300");
        std::string notes;
        for (const std::string& n : values.notes)
            notes += n + "\n";
        EXPECT_NE(notes.find("its XMP was left out"), std::string::npos) << notes;
    }
}

// A described copy of such a file is written (exiv2 refuses to write past a short segment:
// the copy's lengths are mended first) and reads back, by exiftool too.
TEST(CommentsPastOddSegments, ADescribedCopyOfSuchAFileIsWritten)
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    for (const std::string& before : {std::string("\xFF\xFE\x00\x00", 4), std::string("\xFF\xE5\x00\x01", 4)}) {
        const std::string path = Jpeg(dir, "copy.jpg", Packet(""), before);
        DescriptiveMetadata fresh;
        fresh.creator = "Bob Berg";
        fresh.keywords = {"quay"};
        ASSERT_EQ(IptcXmpWriter::Write(path, fresh), IptcXmpWriter::Result::Embedded);
        QProcess exiftool;
        exiftool.start(QStringLiteral("exiftool"),
                       {QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Creator"), QStringLiteral("-IPTC:Keywords"),
                        QStringLiteral("-Model"), QString::fromStdString(path)});
        ASSERT_TRUE(exiftool.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed().toStdString(), "Bob Berg\nquay\nModel 300");
        QNImageComments comments;
        comments.ReadFromFile(path);
        EXPECT_EQ(comments.GetDescriptive().creator, "Bob Berg");
        EXPECT_EQ(comments.GetValues().camera.value_or(""), "Model 300");
    }
}
