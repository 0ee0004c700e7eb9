// What an XMP packet may cost the comments reader: the parts the catalogue has no field for
// (a document's ancestors, its history) are left out before the parse, whichever packet holds
// them (a JPEG's extension, a sidecar), while the fields it reads stay; a packet whose parse
// grows with the square of one node's properties, or one of too many items, is left out with
// the reason, just past its limit and not just under it.

#include "../support/TestSupport.h"
#include "filecomments/QNImageComments.h"
#include "filecomments/XmpPacketFilter.h"
#include "picture/DecodeDeadline.h"

#include <QImage>

#include <libheif/heif.h>
#include <tiffio.h>
#include <zlib.h>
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

const char* const Head = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
const char* const Tail = "</rdf:RDF></x:xmpmeta>";

// A description with a title and a creator, and the bulk a document editor leaves: its
// ancestors and its history.
std::string Described(int ancestors, int events)
{
    std::string p = std::string(Head) +
                    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                    "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' "
                    "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'>"
                    "<photoshop:DocumentAncestors><rdf:Bag>";
    for (int i = 0; i < ancestors; ++i)
        p += "<rdf:li>xmp.did:" + std::to_string(1000000 + i) + "</rdf:li>";
    p += "</rdf:Bag></photoshop:DocumentAncestors>"
         "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Harbour at dusk</rdf:li></rdf:Alt></dc:title>"
         "<xmpMM:History><rdf:Seq>";
    for (int i = 0; i < events; ++i)
        p += "<rdf:li rdf:parseType='Resource'><stEvt:action>saved</stEvt:action>"
             "<stEvt:instanceID>xmp.iid:" + std::to_string(i) + "</stEvt:instanceID></rdf:li>";
    p += "</rdf:Seq></xmpMM:History>"
         "<dc:creator><rdf:Seq><rdf:li>Anna Lind</rdf:li></rdf:Seq></dc:creator>"
         "<photoshop:City>Visby</photoshop:City>";
    return p + "</rdf:Description>" + Tail;
}

// One description of that many properties of one namespace (or each of its own), as
// elements or in the short form of attributes.
std::string Wide(int properties, bool ownNamespaces, bool attributes = false)
{
    std::string p = std::string(Head) + "<rdf:Description rdf:about='' xmlns:ns='http://example.com/ns/'";
    if (attributes) {
        for (int i = 0; i < properties; ++i)
            p += " ns:p" + std::to_string(i) + "='v'";
        return p + "/>" + Tail;
    }
    p += ">";
    for (int i = 0; i < properties; ++i) {
        const std::string n = std::to_string(i);
        p += ownNamespaces ? "<n" + n + ":p xmlns:n" + n + "='http://example.com/" + n + "/'>v</n" + n + ":p>"
                           : "<ns:p" + n + ">v</ns:p" + n + ">";
    }
    return p + "</rdf:Description>" + Tail;
}

// A keyword bag of that many items.
std::string Keywords(int count)
{
    std::string p = std::string(Head) +
                    "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:subject><rdf:Bag>";
    for (int i = 0; i < count; ++i)
        p += "<rdf:li>k" + std::to_string(i) + "</rdf:li>";
    return p + "</rdf:Bag></dc:subject></rdf:Description>" + Tail;
}

std::string Segment(unsigned char marker, const std::string& body)
{
    const std::size_t length = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
           body;
}

std::string BigEndian(std::uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// A JPEG whose main packet names its extension, which holds the packet given, in parts.
void JpegWithExtension(const std::string& path, const std::string& extension)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPEG"));
    std::string bytes = QNTest::ReadFile(path);
    const std::string guid(32, 'A');
    const std::string main = std::string(Head) +
                             "<rdf:Description rdf:about='' xmlns:xmpNote='http://ns.adobe.com/xmp/note/' "
                             "xmpNote:HasExtendedXMP='" + guid + "'/>" + Tail;
    std::string segments = Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + main);
    const std::string id("http://ns.adobe.com/xmp/extension/\0", 35);
    for (std::size_t at = 0; at < extension.size(); at += 65000)
        segments += Segment(0xE1, id + guid + BigEndian(std::uint32_t(extension.size())) + BigEndian(std::uint32_t(at)) +
                                      extension.substr(at, 65000));
    bytes.insert(2, segments);
    QNTest::WriteFile(path, bytes);
}

std::string Exiftool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
}

bool Says(const DescriptiveMetadata& values, const std::string& text)
{
    return std::any_of(values.notes.begin(), values.notes.end(),
                       [&](const std::string& note) { return note.find(text) != std::string::npos; });
}

} // namespace

TEST(XmpCost, AncestorsAndHistoryAreLeftOutAndTheRestCounted)
{
    const std::string packet = Described(200000, 20000);
    const XmpPacketFilter::Scan scan = XmpPacketFilter::Read(packet);
    ASSERT_TRUE(scan.followed);
    ASSERT_EQ(scan.dropped.size(), 2u);
    const std::string kept = XmpPacketFilter::Kept(packet, scan);
    EXPECT_EQ(kept.find("DocumentAncestors"), std::string::npos);
    EXPECT_EQ(kept.find("History"), std::string::npos);
    EXPECT_NE(kept.find("Harbour at dusk"), std::string::npos);
    EXPECT_NE(kept.find("Anna Lind"), std::string::npos);
    EXPECT_LT(scan.items, 30);
    EXPECT_TRUE(XmpPacketFilter::Refusal(scan).empty());
    // Counted whole, as the library would parse it.
    EXPECT_GT(XmpPacketFilter::Read(packet, false).items, XmpPacketFilter::MostItems);
    // Blanked in place, the packet keeps its length and parses to the same kept values.
    std::string blanked = packet;
    XmpPacketFilter::Blank(&blanked[0], blanked.size(), scan);
    ASSERT_EQ(blanked.size(), packet.size());
    Exiv2::XmpParser::initialize();
    Exiv2::XmpData fromKept;
    Exiv2::XmpData fromBlanked;
    ASSERT_EQ(Exiv2::XmpParser::decode(fromKept, kept), 0);
    ASSERT_EQ(Exiv2::XmpParser::decode(fromBlanked, blanked), 0);
    EXPECT_EQ(fromKept.count(), fromBlanked.count());
    EXPECT_EQ(fromKept.findKey(Exiv2::XmpKey("Xmp.xmpMM.History")), fromKept.end());
    EXPECT_NE(fromKept.findKey(Exiv2::XmpKey("Xmp.photoshop.City")), fromKept.end());

    // A property of the same name in another namespace, or not at the top, stays.
    const std::string other = std::string(Head) +
                              "<rdf:Description rdf:about='' xmlns:o='http://example.com/other/'>"
                              "<o:History>kept</o:History><o:S rdf:parseType='Resource' "
                              "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'><xmpMM:History>kept</xmpMM:History></o:S>"
                              "</rdf:Description>" + Tail;
    EXPECT_TRUE(XmpPacketFilter::Read(other).dropped.empty());
}

TEST(XmpCost, PacketsPastTheirLimitsAreRefusedAndThoseUnderThemRead)
{
    const std::int64_t node = XmpPacketFilter::MostNodeProperties;
    const std::int64_t items = XmpPacketFilter::MostItems;
    const std::string past = "holds " + std::to_string(node + 1) + " properties";
    struct Case {
        const char* name;
        std::string packet;
        bool refused;
        std::string reason;
    };
    const Case cases[] = {
        {"one node at its limit", Wide(int(node), false), false, ""},
        {"one node past it", Wide(int(node) + 1, false), true, past},
        {"namespaces at the limit", Wide(int(node), true), false, ""},
        {"namespaces past it", Wide(int(node) + 1, true), true, past},
        {"attributes past it", Wide(int(node) + 1, false, true), true, past},
        // The packet's own elements (x:xmpmeta, rdf:RDF, the description and the bag) count.
        {"items at their limit", Keywords(int(items) - 6), false, ""},
        {"items past it", Keywords(int(items) - 5), true, "items, more than"},
        // A document type's entities are not followed: its markup counts as one node.
        {"a document type", "<!DOCTYPE x [<!ENTITY a 'b'>]>" + Wide(int(node), false), true, "properties"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = XmpPacketFilter::Refusal(XmpPacketFilter::Read(c.packet));
        EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    }
}

// The extension of a JPEG holds a document's ancestors and history around the fields the
// catalogue reads: those are read as exiftool reads them, the bulk is not parsed.
TEST(XmpCost, AJpegsExtensionIsReadWithoutItsAncestors)
{
    TempDir dir;
    const std::string path = (dir / "ancestors.jpg").string();
    JpegWithExtension(path, Described(100000, 10000));
    QNImageComments comments;
    comments.ReadFromFile(path);
    const DescriptiveMetadata values = comments.GetDescriptive();
    ASSERT_FALSE(values.title.empty());
    EXPECT_EQ(values.title.front().second, "Harbour at dusk");
    EXPECT_EQ(values.creator, "Anna Lind");
    EXPECT_EQ(values.location.city, "Visby");
    EXPECT_EQ(comments.GetValueText("Xmp.photoshop.DocumentAncestors"), "");
    EXPECT_EQ(comments.GetValueText("Xmp.xmpMM.History"), "");
    EXPECT_TRUE(values.notes.empty()) << values.notes.front();
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    const QString file = QString::fromStdString(path);
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Title"), file}), "Harbour at dusk");
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Creator"), file}), "Anna Lind");
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-photoshop:City"), file}), "Visby");
}

// A PNG with a text chunk of that keyword and text, before its image data.
void PngWithText(const std::string& path, const std::string& keyword, const std::string& text)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    std::string bytes = QNTest::ReadFile(path);
    const std::string body = "tEXt" + keyword + std::string(1, '\0') + text;
    const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    const std::string chunk = BigEndian(std::uint32_t(body.size() - 4)) + body + BigEndian(crc);
    bytes.insert(bytes.find("IDAT") - 4, chunk);
    QNTest::WriteFile(path, bytes);
}

// A TIFF or PNG whose own packet (read by the library) holds the bulk: the library reads the
// file with the bulk blanked, the fields the catalogue reads stay as exiftool reads them, and
// the file is left as it was.
TEST(XmpCost, AFilesOwnPacketIsReadWithoutItsAncestors)
{
    TempDir dir;
    const std::string packet = Described(200000, 20000);
    const std::string tiff = (dir / "ancestors.tif").string();
    {
        TIFF* out = TIFFOpen(tiff.c_str(), "w");
        ASSERT_NE(out, nullptr);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 16);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 16);
        TIFFSetField(out, TIFFTAG_XMLPACKET, std::uint32_t(packet.size()), packet.data());
        const std::string row(16, '\x80');
        for (std::uint32_t y = 0; y < 16; ++y)
            TIFFWriteScanline(out, const_cast<char*>(row.data()), y, 0);
        TIFFClose(out);
    }
    const std::string png = (dir / "ancestors.png").string();
    {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        ASSERT_TRUE(picture.save(QString::fromStdString(png), "PNG"));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(png);
        image->readMetadata();
        image->setXmpPacket(packet);
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    for (const std::string& path : {tiff, png}) {
        SCOPED_TRACE(path);
        const std::string before = QNTest::ReadFile(path);
        QNImageComments comments;
        comments.ReadFromFile(path);
        const DescriptiveMetadata values = comments.GetDescriptive();
        ASSERT_FALSE(values.title.empty());
        EXPECT_EQ(values.title.front().second, "Harbour at dusk");
        EXPECT_EQ(values.creator, "Anna Lind");
        EXPECT_EQ(values.location.city, "Visby");
        EXPECT_EQ(comments.GetValueText("Xmp.photoshop.DocumentAncestors"), "");
        EXPECT_EQ(comments.GetValueText("Xmp.xmpMM.History"), "");
        EXPECT_TRUE(values.notes.empty()) << values.notes.front();
        EXPECT_TRUE(QNTest::ReadFile(path) == before);
        if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
            continue;
        const QString file = QString::fromStdString(path);
        EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Title"), file}), "Harbour at dusk");
        EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-photoshop:City"), file}), "Visby");
    }
}

// A packet of another writer: exiftool's ancestors and history in a TIFF are left out of the
// parse, its title and creator read; a copy the program saves says the same to exiftool, the
// ancestors and history included.
TEST(XmpCost, AnotherWritersAncestorsAreLeftOutAndACopyKeepsTheRest)
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString path = QString::fromStdString((dir / "written.tif").string());
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path, "TIFF"));
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                          QStringLiteral("-XMP-dc:Title=Harbour at dusk"), QStringLiteral("-XMP-dc:Creator=Anna Lind"),
                          QStringLiteral("-XMP-xmpMM:HistoryAction=saved"),
                          QStringLiteral("-XMP-xmpMM:HistoryWhen=2020:01:01 10:00:00")};
    for (int i = 0; i < 300; ++i)
        arguments << QStringLiteral("-XMP-photoshop:DocumentAncestors+=xmp.did:%1").arg(i);
    Exiftool(arguments << path);
    ASSERT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-photoshop:DocumentAncestors"), path}).substr(0, 11),
              "xmp.did:0, ");
    QNImageComments comments;
    comments.ReadFromFile(path.toStdString());
    const DescriptiveMetadata values = comments.GetDescriptive();
    ASSERT_FALSE(values.title.empty());
    EXPECT_EQ(values.title.front().second, "Harbour at dusk");
    EXPECT_EQ(values.creator, "Anna Lind");
    EXPECT_EQ(comments.GetValueText("Xmp.photoshop.DocumentAncestors"), "");
    EXPECT_EQ(comments.GetValueText("Xmp.xmpMM.History[1]/stEvt:action"), "");

    const QString copy = QString::fromStdString((dir / "copy.tif").string());
    ASSERT_TRUE(picture.save(copy, "TIFF"));
    comments.WriteToFile(copy.toStdString(), 16, 16);
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Title"), copy}), "Harbour at dusk");
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Creator"), copy}), "Anna Lind");
    // What the read left out goes into the copy as it was.
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-photoshop:DocumentAncestors"), copy}),
              Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-photoshop:DocumentAncestors"), path}));
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-xmpMM:HistoryAction"), copy}), "saved");
    EXPECT_EQ(Exiftool({QStringLiteral("-s3"), QStringLiteral("-Warning"), copy}), "");
}

// Each packet the reader parses itself, and the file's own packet that the library parses,
// is left out with its reason past the limit; the picture's other metadata stays where it
// can.
TEST(XmpCost, CostlyPacketsAreLeftOutWithTheirReason)
{
    TempDir dir;
    const int past = int(XmpPacketFilter::MostNodeProperties) + 1;
    {
        SCOPED_TRACE("extension");
        const std::string path = (dir / "wide.jpg").string();
        JpegWithExtension(path, Wide(past, false));
        QNImageComments comments;
        comments.ReadFromFile(path);
        EXPECT_TRUE(Says(comments.GetDescriptive(),
                         "its extended XMP was left out: one of its nodes holds " + std::to_string(past)));
    }
    for (const char* format : {"PNG", "JPEG"}) {
        // The file's own packet, which the library parses: it is left out and the rest of
        // the file's metadata read.
        SCOPED_TRACE(format);
        const std::string path = (dir / (std::string("wide.") + format)).string();
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        ASSERT_TRUE(picture.save(QString::fromStdString(path), format));
        for (int properties : {past - 1, past}) {
            {
                Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
                image->readMetadata();
                image->exifData()["Exif.Image.Model"] = "Probe";
                image->setXmpPacket(Wide(properties, false, true));
                image->writeXmpFromPacket(true);
                image->writeMetadata();
            }
            const std::string before = QNTest::ReadFile(path);
            QNImageComments comments;
            comments.ReadFromFile(path);
            const bool refused =
                Says(comments.GetDescriptive(), "its XMP was left out: one of its nodes holds " + std::to_string(past));
            EXPECT_EQ(refused, properties == past) << properties;
            EXPECT_EQ(comments.GetValueText("Xmp.ns.p0").empty(), properties == past);
            EXPECT_EQ(comments.GetValueText("Exif.Image.Model"), "Probe");
            EXPECT_TRUE(QNTest::ReadFile(path) == before);
        }
    }
    {
        // A packet as ImageMagick keeps one, in hex digits: it cannot be blanked, so past the
        // limit the metadata is left out.
        SCOPED_TRACE("raw profile");
        const std::string path = (dir / "raw.png").string();
        for (int properties : {past - 1, past}) {
            const std::string packet = Wide(properties, false);
            std::string hex = "\nxmp\n" + std::to_string(packet.size());
            for (std::size_t i = 0; i < packet.size(); ++i) {
                static const char digits[] = "0123456789abcdef";
                hex += (i % 36 == 0 ? "\n" : "");
                hex += digits[static_cast<unsigned char>(packet[i]) >> 4];
                hex += digits[static_cast<unsigned char>(packet[i]) & 15];
            }
            PngWithText(path, "Raw profile type xmp", hex + "\n");
            QNImageComments comments;
            comments.ReadFromFile(path);
            EXPECT_EQ(Says(comments.GetDescriptive(), "its metadata was left out: in its XMP one of its nodes holds " +
                                                           std::to_string(past)),
                      properties == past);
            EXPECT_EQ(comments.GetValueText("Xmp.ns.p0").empty(), properties == past);
        }
    }
    {
        SCOPED_TRACE("sidecar");
        const std::string picture = (dir / "side.png").string();
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QString::fromStdString(picture), "PNG"));
        QNTest::WriteFile((dir / "side.xmp").string(), Keywords(int(XmpPacketFilter::MostItems)));
        QNImageComments comments;
        comments.ReadFromFile(picture);
        EXPECT_FALSE(comments.ReadSidecar((dir / "side.xmp").string(), "side.png"));
        EXPECT_TRUE(Says(comments.GetDescriptive(), "its sidecar side.xmp was left out: it holds"));
        // Its ancestors cost it no parse, only their bytes (kept for a write): the rest is taken.
        const std::string ancestors = Described(200000, 0);
        QNTest::WriteFile((dir / "side.xmp").string(), ancestors);
        QNImageComments again;
        again.ReadFromFile(picture);
        ASSERT_TRUE(again.ReadSidecar((dir / "side.xmp").string(), "side.png"));
        EXPECT_EQ(again.GetDescriptive().creator, "Anna Lind");
        EXPECT_LT(again.HeldBytes(), std::int64_t(ancestors.size()) + (std::int64_t(1) << 20));
    }
}

// Past the clock of the read the comments are left out with the reason; the caller reads the
// picture without them.
TEST(XmpCost, CommentsPastTheClockAreLeftOut)
{
    TempDir dir;
    const std::string path = (dir / "clock.jpg").string();
    JpegWithExtension(path, Described(10, 10));
    {
        QNImageComments comments;
        comments.ReadFromFile(path);
        EXPECT_EQ(comments.GetDescriptive().creator, "Anna Lind");
    }
    const DecodeDeadline passed(0);
    QNImageComments comments;
    comments.ReadFromFile(path);
    const DescriptiveMetadata values = comments.GetDescriptive();
    EXPECT_EQ(values.creator, "");
    EXPECT_TRUE(Says(values, "its metadata was left out: reading it took longer than 0 seconds"));
}

namespace {

// A small HEIF picture with that XMP item, written by libheif.
void HeifWithXmp(const std::string& path, const std::string& packet)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_image* image = nullptr;
    ASSERT_EQ(heif_image_create(64, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code, heif_error_Ok);
    heif_image_add_plane(image, heif_channel_interleaved, 64, 64, 8);
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 64; ++y)
        std::fill(pixels + y * stride, pixels + y * stride + 64 * 3, std::uint8_t(100 + y));
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, &handle).code, heif_error_Ok);
    ASSERT_EQ(heif_context_add_XMP_metadata(context, handle, packet.data(), int(packet.size())).code, heif_error_Ok);
    ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

} // namespace

// A HEIF file's XMP item, which libheif reads for the reader: charged before the read, its
// ancestors left out, too costly an item left out with the reason.
TEST(XmpCost, AHeifsXmpItemIsChargedAndReadWithoutItsAncestors)
{
    TempDir dir;
    const std::string path = (dir / "item.heic").string();
    HeifWithXmp(path, Described(100000, 10000));
    const std::int64_t held = QNImageComments::HeldBytes(path);
    // Its kept part is a few items; the whole would be hundreds of MB.
    EXPECT_GT(held, 0);
    EXPECT_LT(held, std::int64_t(64) << 20);
    QNImageComments comments;
    comments.ReadFromFile(path);
    const DescriptiveMetadata values = comments.GetDescriptive();
    EXPECT_EQ(values.creator, "Anna Lind");
    ASSERT_FALSE(values.title.empty());
    EXPECT_EQ(values.title.front().second, "Harbour at dusk");
    EXPECT_EQ(comments.GetValueText("Xmp.photoshop.DocumentAncestors"), "");

    const std::string wide = (dir / "wide.heic").string();
    HeifWithXmp(wide, Wide(int(XmpPacketFilter::MostNodeProperties) + 1, false));
    QNImageComments refused;
    refused.ReadFromFile(wide);
    const DescriptiveMetadata none = refused.GetDescriptive();
    EXPECT_TRUE(Says(none, "its XMP was left out: one of its nodes holds")) << none.notes.size();
}
