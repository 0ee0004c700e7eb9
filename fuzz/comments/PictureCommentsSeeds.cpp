// Seeds of the picture comments target: small JPEG, TIFF and PNG files written by the
// program's own writer, carrying the comments the catalogue reads (camera, program, creation
// time, light, colour space, position, direction, file source) and an IPTC and an XMP value;
// and a JPEG with the IPTC descriptions the export writes.

#include "FuzzSupport.h"

#include "imaging/FileFormatCodes.h"
#include "imaging/ImageFileWriter.h"
#include "imaging/IptcXmpWriter.h"
#include "imaging/QNImageComments.h"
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
    return 0;
}
