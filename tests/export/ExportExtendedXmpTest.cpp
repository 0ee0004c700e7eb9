// A described copy of a JPEG whose XMP runs on in an extension (the segments of the GUID that
// its packet names) keeps what the extension held in its one new packet; what would not fit a
// JPEG's XMP segment is left out, and the export's report names it. Read back by exiftool.

#include "export/DescriptionsFixture.h"

#include <QCryptographicHash>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace QNExportTest;

namespace {

std::string BigEndian32(std::size_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

// A JPEG whose main packet holds a title and names the extension, and the extension's
// properties as RDF (split into parts of at most 60,000 bytes, as writers do).
void WriteWithExtension(const std::string& path, const std::string& properties)
{
    const std::string packet =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
        "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>" +
        properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string guid = QCryptographicHash::hash(QByteArray::fromStdString(packet), QCryptographicHash::Md5)
                                 .toHex()
                                 .toUpper()
                                 .toStdString();
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::XmpProperties::registerNs("http://ns.adobe.com/xmp/note/", "xmpNote");
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.title"] = "lang=x-default Main title";
        xmp["Xmp.xmpNote.HasExtendedXMP"] = guid;
        image->setXmpData(xmp);
        image->writeMetadata();
    }
    std::string bytes = ReadBytes(path);
    std::string segments;
    for (std::size_t at = 0; at < packet.size(); at += 60000) {
        const std::string part = packet.substr(at, 60000);
        const std::string data = std::string("http://ns.adobe.com/xmp/extension/\0", 35) + guid +
                                 BigEndian32(packet.size()) + BigEndian32(at) + part;
        segments += std::string("\xFF\xE1", 2) + BigEndian32(data.size() + 2).substr(2) + data;
    }
    // After the first segment (JFIF).
    const std::size_t first = 4 + ((static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]));
    bytes.insert(first, segments);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Contributors(int count, const std::string& name)
{
    std::string bag = "<dc:contributor><rdf:Bag>";
    for (int i = 0; i < count; ++i)
        bag += "<rdf:li>" + name + " " + std::to_string(i) + "</rdf:li>";
    return bag + "</rdf:Bag></dc:contributor>";
}

TEST_F(ExportDescriptions, ADescribedCopyKeepsWhatItsExtendedXmpHeldOrSaysWhatItLeftOut)
{
    struct Case {
        const char* what;
        int contributors; // in the extension, beside the instructions
        bool fits;
    } cases[] = {{"small", 3, true}, {"too large for one segment", 3000, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = Picture("extended" + std::to_string(n++) + ".jpg", 48, 32, "JPEG");
        WriteWithExtension(source, "<photoshop:Instructions>From the extension</photoshop:Instructions>" +
                                       Contributors(c.contributors, "A contributor of the picture"));
        ASSERT_EQ(Get(ExifTool(source), "XMP-photoshop:Instructions"), "From the extension");
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        Describe(image, {"Ann Author"}, "A caption");
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, true);
        const std::string out = Out(Id(image) + ".jpg");
        const auto tags = ExifTool(out);
        EXPECT_EQ(Get(tags, "XMP-xmpNote:HasExtendedXMP"), "<none>");
        EXPECT_EQ(Get(tags, "XMP-dc:Title"), "Main title");
        EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann Author");
        EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
        const std::string notes = engine->Notes().join("\n").toStdString();
        if (c.fits) {
            EXPECT_EQ(Get(tags, "XMP-photoshop:Instructions"), "From the extension");
            EXPECT_EQ(Get(tags, "XMP-dc:Contributor"),
                      "A contributor of the picture 0|A contributor of the picture 1|A contributor of the picture 2");
            EXPECT_TRUE(notes.empty()) << notes;
        } else {
            EXPECT_EQ(Get(tags, "XMP-photoshop:Instructions"), "<none>");
            EXPECT_EQ(Get(tags, "XMP-dc:Contributor"), "<none>");
            EXPECT_NE(notes.find(Id(image) + ".jpg"), std::string::npos) << notes;
            EXPECT_NE(notes.find("extended XMP"), std::string::npos) << notes;
            EXPECT_NE(notes.find("Xmp.dc.contributor"), std::string::npos) << notes;
            EXPECT_NE(notes.find("Xmp.photoshop.Instructions"), std::string::npos) << notes;
        }
    }
}

} // namespace
