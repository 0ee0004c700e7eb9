// Seeds of the picture comments target: small JPEG, TIFF and PNG files written by the
// program's own writer, carrying the comments the catalogue reads (camera, program, creation
// time, light, colour space, position, direction, file source) and an IPTC and an XMP value;
// a JPEG with the IPTC descriptions the export writes; and a JPEG with an editor's XMP bulk.

#include "FuzzSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileWriter.h"
#include "filecomments/IptcXmpWriter.h"
#include "filecomments/QNImageComments.h"
#include "imaging/RasterImage.h"

#include <QImage>

#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const fs::path out = QNFuzz::SeedFolder(argc, argv);
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(qRgb(90, 120, 150));
    QNImageComments comments;
    comments.SetExifValue("Exif.Image.Model", "Seed camera");
    comments.SetExifValue("Exif.Image.Software", "Seed program");
    comments.SetExifValue("Exif.Photo.DateTimeOriginal", "2004:07:15 13:05:09");
    comments.SetExifValue("Exif.Photo.LightSource", "3");
    comments.SetExifValue("Exif.Photo.ColorSpace", "1");
    comments.SetExifValue("Exif.GPSInfo.GPSLatitudeRef", "S");
    comments.SetExifValue("Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1");
    comments.SetExifValue("Exif.GPSInfo.GPSLongitudeRef", "E");
    comments.SetExifValue("Exif.GPSInfo.GPSLongitude", "2/1 15/1 0/1");
    comments.SetExifValue("Exif.GPSInfo.GPSAltitudeRef", "1");
    comments.SetExifValue("Exif.GPSInfo.GPSAltitude", "125/1");
    comments.SetExifValue("Exif.GPSInfo.GPSImgDirection", "90/1");
    comments.SetExifValue("Exif.Photo.FileSource", "3");
    comments.SetExifValue("Iptc.Application2.Caption", "A seed");
    comments.SetExifValue("Xmp.dc.title", "lang=\"x-default\" Seed");
    struct Seed {
        const char* name;
        int code;
    };
    for (const Seed& s : {Seed{"comments.jpg", FileFormatCodes::Jpeg}, Seed{"comments.tif", FileFormatCodes::Tiff},
                          Seed{"comments.png", FileFormatCodes::Png}})
        ImageFileWriter::Save(RasterImage(pixels, 24), (out / s.name).string(), s.code, 24,
                              s.code == FileFormatCodes::Jpeg ? 117 : 0, &comments);

    // The IPTC descriptions as the export writes them: XMP structures and language
    // alternatives, IIM datasets in UTF-8.
    DescriptiveMetadata d;
    d.creator = "Seed creator";
    d.creatorContact.city = "Seed city";
    d.licensor = "Seed licensor";
    d.description = {{"x-default", "Seed description"}, {"de", "Beschreibung"}};
    d.keywords = {"seed", "keyword"};
    d.persons = {"Seed person"};
    d.location.sublocation = "Seed place";
    d.event = {{"x-default", "Seed event"}};
    d.copyright = {{"x-default", "(c) Seed"}};
    d.usageTerms = {{"x-default", "Seed terms"}};
    d.created = DateTime(2004, 7, 15, 13, 5, 9);
    d.countryCode = "DE";
    d.exifFromXmp.latitude = 48.5;
    d.exifFromXmp.longitude = -2.25;
    const std::string described = (out / "descriptions.jpg").string();
    ImageFileWriter::Save(RasterImage(pixels, 24), described, FileFormatCodes::Jpeg, 24, 117);
    IptcXmpWriter::Write(described, d);

    // A document editor's bulk (its ancestors and history) around a title, in a JPEG's main
    // packet and in its extension, which the reader leaves out before the parse.
    const std::string head = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                             "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                             "xmlns:dc='http://purl.org/dc/elements/1.1/' "
                             "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' "
                             "xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' "
                             "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'";
    const std::string bulk = "<photoshop:DocumentAncestors><rdf:Bag><rdf:li>xmp.did:1</rdf:li><rdf:li>xmp.did:2</rdf:li>"
                             "</rdf:Bag></photoshop:DocumentAncestors><xmpMM:History><rdf:Seq><rdf:li "
                             "stEvt:action='saved'/></rdf:Seq></xmpMM:History>";
    const std::string title = "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Seed</rdf:li></rdf:Alt></dc:title>";
    const std::string tail = "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string guid(32, 'C');
    auto segment = [](const std::string& body) {
        const std::size_t length = body.size() + 2;
        return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
    };
    const std::string extension = head + ">" + bulk + title + tail;
    const std::string length{'\0', '\0', static_cast<char>(extension.size() >> 8), static_cast<char>(extension.size())};
    const std::string segments =
        segment(std::string("http://ns.adobe.com/xap/1.0/\0", 29) + head +
                " xmlns:xmpNote='http://ns.adobe.com/xmp/note/' xmpNote:HasExtendedXMP='" + guid + "'>" + bulk + tail) +
        segment(std::string("http://ns.adobe.com/xmp/extension/\0", 35) + guid + length + std::string(4, '\0') + extension);
    const std::string plain = (out / "plain.jpg").string();
    ImageFileWriter::Save(RasterImage(pixels, 24), plain, FileFormatCodes::Jpeg, 24, 117);
    std::string bytes = QNFuzz::ReadBytes(plain);
    fs::remove(plain);
    bytes.insert(2, segments);
    QNFuzz::WriteBytes(out / "editor-bulk.jpg", bytes);
    return 0;
}
