// What the comment read leaves out of an XMP packet before its parse (a document's history
// and ancestors) goes back into the file of the next save, byte for byte, with the prefixes
// it was written with; the parsed values and the program's changes to them go in beside it.

#include "imaging/ImageFileReader.h"
#include "imaging/ImageFileWriter.h"
#include "filecomments/QNImageComments.h"
#include "../support/TestSupport.h"

#include <QImage>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using QNTest::TempDir;

const std::string History =
    "<xmpMM:History><rdf:Seq><rdf:li stEvt:action=\"created\" stEvt:instanceID=\"xmp.iid:01\"/>"
    "<rdf:li rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action>"
    "<stEvt:changed>/</stEvt:changed></rdf:li></rdf:Seq></xmpMM:History>";
const std::string Ancestors =
    "<photoshop:DocumentAncestors><rdf:Bag><rdf:li>adobe:docid:one</rdf:li>"
    "<rdf:li>xmp.did:two &amp; more</rdf:li></rdf:Bag></photoshop:DocumentAncestors>";

// A list of ancestors too long for a JPEG's one XMP segment.
std::string ManyAncestors()
{
    std::string list = "<photoshop:DocumentAncestors><rdf:Bag><rdf:li>adobe:docid:one</rdf:li>";
    for (int i = 0; i < 3000; ++i)
        list += "<rdf:li>xmp.did:" + std::to_string(i) + "-4e5f-6a7b-8c9d-0e1f2a3b4c5d</rdf:li>";
    return list + "</rdf:Bag></photoshop:DocumentAncestors>";
}

// A packet whose left-out properties lean on prefixes bound above them (stEvt on the packet's
// root), with a title or with nothing else.
std::string Packet(bool titled, const std::string& ancestors = Ancestors)
{
    return std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" "
                       "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\">"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                       "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
                       "xmlns:ps=\"http://ns.adobe.com/photoshop/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"") +
           (titled ? " xmpMM:DocumentID=\"xmp.did:0a1b\"" : "") + ">" + History +
           (titled ? "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour</rdf:li></rdf:Alt></dc:title>" : "") +
           "</rdf:Description><rdf:Description rdf:about=\"\" "
           "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">" +
           ancestors + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

void PutPacket(const std::string& path, const std::string& packet)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    image->setXmpPacket(packet);
    image->writeXmpFromPacket(true);
    image->writeMetadata();
}

// The packet the file holds, as it holds it, and its values.
std::string PacketOf(const std::string& path, Exiv2::XmpData* values = nullptr)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    if (values)
        *values = image->xmpData();
    image->writeXmpFromPacket(true);
    // exiv2 leaves a TIFF's packet in its tag.
    const auto tag = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    if (image->xmpPacket().empty() && tag != image->exifData().end()) {
        std::string bytes(std::size_t(tag->size()), '\0');
        tag->copy(reinterpret_cast<Exiv2::byte*>(&bytes[0]), Exiv2::invalidByteOrder);
        return bytes;
    }
    return image->xmpPacket();
}

std::string Value(const Exiv2::XmpData& xmp, const std::string& key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    return it == xmp.end() ? "<none>" : it->toString();
}

} // namespace

TEST(UnreadXmpWriteBack, TheLeftOutPropertiesGoIntoTheNextSaveByteForByte)
{
    TempDir dir;
    struct Case {
        const char* from;
        const char* fromFormat;
        const char* to;
        int toCode;
        bool titled;
        bool many;
    } cases[] = {
        {"a.tif", "TIFF", "a.png", 75, true, false},  // the import's conversion
        {"b.jpg", "JPEG", "b2.jpg", 101, true, false}, // an editor's save
        {"c.png", "PNG", "c2.png", 75, true, false},
        {"d.png", "PNG", "d.tif", 96, true, false},
        {"e.jpg", "JPEG", "e.png", 75, false, false}, // nothing but what is left out
        {"f.png", "PNG", "f2.png", 75, true, true},
        {"g.png", "PNG", "g.jpg", 101, true, true},   // into the JPEG's extended XMP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const std::string from = (dir / c.from).string();
        QImage pixels(40, 30, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        pixels.setText(QStringLiteral("Software"), QStringLiteral("Painter 2"));
        ASSERT_TRUE(pixels.save(QString::fromStdString(from), c.fromFormat));
        const std::string ancestors = c.many ? ManyAncestors() : Ancestors;
        PutPacket(from, Packet(c.titled, ancestors));

        QNImageComments comments;
        comments.ReadFromFile(from);
        // The parse saw none of them.
        EXPECT_EQ(comments.GetValueText("Xmp.xmpMM.History"), "");
        EXPECT_EQ(comments.GetValueText("Xmp.photoshop.DocumentAncestors"), "");
        EXPECT_FALSE(comments.IsEmpty());
        comments.SetExifValue("Xmp.dc.source", "changed by the program");

        const std::string to = (dir / c.to).string();
        ImageFileWriter::Save(RasterImage(pixels), to, c.toCode, 0, 0, &comments);
        Exiv2::XmpData values;
        const std::string packet = PacketOf(to, &values);
        // A JPEG's one segment does not hold them all: they go into its extended XMP.
        const bool extended = c.many && c.toCode == 101;
        const std::string held = extended ? QNTest::ReadFile(to) : packet;
        EXPECT_NE(held.find(History), std::string::npos) << packet;
        EXPECT_NE(held.find(c.many ? "xmp.did:2999-4e5f" : Ancestors), std::string::npos) << packet;
        EXPECT_EQ(extended, packet.find("xmpNote:HasExtendedXMP") != std::string::npos);
        if (!extended) {
            EXPECT_EQ(Value(values, "Xmp.xmpMM.History[2]/stEvt:action"), "saved");
            EXPECT_EQ(Value(values, "Xmp.xmpMM.History[1]/stEvt:instanceID"), "xmp.iid:01");
        }
        if (!c.many) {
            EXPECT_EQ(Value(values, "Xmp.photoshop.DocumentAncestors"), "adobe:docid:one, xmp.did:two & more");
        }
        EXPECT_EQ(Value(values, "Xmp.dc.source"), "changed by the program");
        EXPECT_EQ(Value(values, "Xmp.dc.title"), c.titled ? "lang=\"x-default\" Harbour" : "<none>");

        // And again from the new file, as the editor saves it (the pixels loaded from it, with
        // the texts Qt read): they are carried, not made twice.
        QNImageComments again;
        again.ReadFromFile(to);
        const std::string third = (dir / (std::string("again-") + c.to)).string();
        ImageFileWriter::SaveWithCameraData(ImageFileReader::Load(to), third, c.toCode, 0, 0, again);
        const std::string bytes = QNTest::ReadFile(third);
        const std::size_t first = bytes.find(History);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(bytes.find(History, first + 1), std::string::npos);
        EXPECT_NE(bytes.find(c.many ? "xmp.did:2999-4e5f" : Ancestors), std::string::npos);
        // A PNG's other text chunks go on as Qt read them.
        if (c.toCode == 75 && std::string(c.fromFormat) == "PNG") {
            EXPECT_EQ(QImage(QString::fromStdString(third)).text(QStringLiteral("Software")).toStdString(), "Painter 2");
        }
    }
}

// The prefixes a left-out property uses are declared as the packet declared them, wherever
// that was: a default namespace, a namespace name that holds a double quote (from the XMP
// fuzzer).
TEST(UnreadXmpWriteBack, ItsPrefixesAreDeclaredAsThePacketDeclaredThem)
{
    TempDir dir;
    const std::string head = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
    const std::string tail = "</rdf:RDF></x:xmpmeta>";
    const std::string title = "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>";
    const std::string packets[] = {
        head + "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>" + title +
            "<History xmlns='http://ns.adobe.com/xap/1.0/mm/' "
            "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'><rdf:Seq><rdf:li "
            "stEvt:action='saved'/></rdf:Seq></History></rdf:Description>" + tail,
        head + "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
               "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' xmlns:quotedEvt='http://example.com/\"quoted/'>" +
            title + "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'><quotedEvt:action>saved</quotedEvt:action>"
                    "</rdf:li></rdf:Seq></xmpMM:History></rdf:Description>" + tail,
    };
    int n = 0;
    for (const std::string& packet : packets) {
        SCOPED_TRACE(packet);
        const std::string from = (dir / ("from" + std::to_string(n) + ".png")).string();
        const std::string to = (dir / ("to" + std::to_string(n++) + ".png")).string();
        QImage pixels(20, 10, QImage::Format_RGB32);
        pixels.fill(Qt::red);
        ASSERT_TRUE(pixels.save(QString::fromStdString(from), "PNG"));
        PutPacket(from, packet);
        Exiv2::XmpData whole;
        PacketOf(from, &whole);
        ASSERT_GT(whole.count(), 1);
        QNImageComments comments;
        comments.ReadFromFile(from);
        ImageFileWriter::Save(RasterImage(pixels), to, 75, 0, 0, &comments);
        Exiv2::XmpData copy;
        PacketOf(to, &copy);
        EXPECT_EQ(copy.count(), whole.count());
        for (const Exiv2::Xmpdatum& datum : whole)
            EXPECT_EQ(Value(copy, datum.key()), datum.toString()) << datum.key();
    }
}
