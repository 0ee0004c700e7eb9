// The byte-level helpers of the IPTC and XMP reader: where a damaged IIM block stops holding
// whole datasets, the prefixes an XMP packet binds, and the character set of IIM texts that
// name none (Windows-1252); a JPEG's extended XMP read into its packet and dropped from a
// described copy. Files are written and read back by exiftool.

#include "filecomments/IptcXmpReader.h"
#include "filecomments/IptcXmpWriter.h"
#include "filecomments/QNImageComments.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One dataset of record 2 with a two-byte length.
std::string Dataset(unsigned char tag, const std::string& data)
{
    // The length is stored high byte first. Data must stay below 32768 bytes, since a set top bit
    // in the length marks the extended form.
    return std::string{'\x1C', '\x02', static_cast<char>(tag), static_cast<char>(data.size() >> 8),
                       static_cast<char>(data.size() & 0xFF)} +
           data;
}

} // namespace

// Runs hand-made blocks through IntactIimBytes, which returns how many leading bytes can be kept
// and reports the number of whole datasets and whether damage was met. With damage, the count ends
// where the first broken dataset begins.
TEST(IptcXmpReader, AnIimBlockIsWholeUpToTheFirstDatasetThatRunsPastItsEnd)
{
    // Five header bytes come before the text, so this dataset has 14 bytes and the next one 12;
    // the whole block below is 26 bytes long.
    const std::string byline = Dataset(0x50, "Anna Lind");
    const std::string keyword = Dataset(0x19, "harbour");
    struct Case {
        const char* name;
        std::string block;
        std::size_t intact;
        int datasets;
        bool damaged;
    };
    // Literals with zero bytes inside carry an explicit length, because the constructor would
    // otherwise stop at the first zero. The second dataset of "second too long" claims 0x7F00 =
    // 32512 bytes and has 5. In the extended cases 0x8004 announces four length bytes, here 65536
    // with two bytes left, and 0x8002 announces two, here a length of 2 that fits. A length field
    // of five bytes counts as damage even though its value, 2, would fit.
    const Case cases[] = {
        {"empty", "", 0, 0, false},
        {"whole", byline + keyword, (byline + keyword).size(), 2, false},
        // A TIFF's tag pads the block with zeros: no dataset, no damage.
        {"padded", byline + std::string(3, '\0'), byline.size() + 3, 1, false},
        // Bytes before a marker are skipped, as exiv2 skips them.
        {"junk first", std::string("\0\0", 2) + byline, byline.size() + 2, 1, false},
        {"second too long", byline + std::string("\x1C\x02\x78\x7F\x00short", 10), byline.size(), 1, true},
        {"first too long", std::string("\x1C\x02\x50\x00\x40") + "Anna", 0, 0, true},
        // An extended length (top bit set: the length of the length follows).
        {"extended too long", byline + std::string("\x1C\x02\x78\x80\x04\x00\x01\x00\x00xy", 11), byline.size(), 1,
         true},
        {"extended whole", byline + std::string("\x1C\x02\x78\x80\x02\x00\x02xy", 9), byline.size() + 9, 2, false},
        {"length of length past four", byline + std::string("\x1C\x02\x78\x80\x05\x00\x00\x00\x00\x02xy", 12),
         byline.size(), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both results start out wrong, -1 and the opposite of the expected flag, so a call that
        // leaves one of them unset fails.
        int datasets = -1;
        bool damaged = !c.damaged;
        EXPECT_EQ(IptcXmpReader::IntactIimBytes(c.block, &datasets, &damaged), c.intact);
        EXPECT_EQ(datasets, c.datasets);
        EXPECT_EQ(damaged, c.damaged);
    }
}

TEST(IptcXmpReader, ThePrefixesAPacketBindsAreFoundWhateverItsQuotes)
{
    using Bindings = std::vector<std::pair<std::string, std::string>>;
    // Covers double quotes, single quotes, spaces around the equals sign, and a prefix with
    // digits, underscore, hyphen and dot. The bindings must come back in the order of the packet.
    EXPECT_EQ(IptcXmpReader::XmpNamespaces(
                  "<rdf:Description xmlns:e=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\""
                  " xmlns:dc = 'http://purl.org/dc/elements/1.1/' xmlns:Iptc4xmpCore_1-a.b='urn:x'>"),
              (Bindings{{"e", "http://iptc.org/std/Iptc4xmpExt/2008-02-29/"},
                        {"dc", "http://purl.org/dc/elements/1.1/"},
                        {"Iptc4xmpCore_1-a.b", "urn:x"}}));
    // Text that only looks like a declaration, and one left open at the end.
    EXPECT_EQ(IptcXmpReader::XmpNamespaces("xmlns: xmlns:a=b xmlns:c=\"urn:c\" xmlns:d=\"urn:never closed"),
              (Bindings{{"c", "urn:c"}}));
    EXPECT_TRUE(IptcXmpReader::XmpNamespaces("").empty());
}

TEST(IptcXmpReader, SingleByteIimTextsAreWindows1252UnlessTheyNameLatin1)
{
    // The lone byte 0x80 can only continue a UTF-8 sequence, never start one, so this text is
    // certain to fail as UTF-8 and must be read byte by byte.
    const std::string cp1252 = "5 \x80 \x96 \x84gut\x93 \x85 \x8A\x9F \xE9";
    const std::string text = "5 \u20AC \u2013 \u201Egut\u201C \u2026 \u0160\u0178 \u00E9";
    // The table holds results, not inputs: the reader calls run while it is being filled. A text
    // that claims UTF-8 but is not falls back to Windows-1252. Named Latin-1 keeps 0x80 as the
    // control character U+0080 instead of the euro sign. Bytes that Windows-1252 leaves unassigned
    // keep their number as code point, so they are not lost.
    struct Case {
        const char* what;
        std::string read;
        std::string expected;
    } cases[] = {
        {"no character set", IptcXmpReader::IimText(cp1252, false), text},
        {"not UTF-8 though it says so", IptcXmpReader::IimText(cp1252, true), text},
        {"UTF-8", IptcXmpReader::IimText(text, true), text},
        {"named Latin-1", IptcXmpReader::SingleByteText("\x80\xE9", false), "\u0080\u00E9"},
        {"unassigned bytes", IptcXmpReader::SingleByteText("\x81\x8D", true), "\u0081\u008D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read, c.expected) << c.what;
    bool valid = true;
    // The fallback still returns text, so the flag is how a caller learns that the claim of UTF-8
    // was false.
    IptcXmpReader::IimText(cp1252, true, &valid);
    EXPECT_FALSE(valid);
}

TEST(IptcXmpReader, AWindowsWritersIimIsReadAndKeptInUtf8)
{
    // The tool both writes the input and checks the output, so without it there is nothing to
    // compare and the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("windows.jpg"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path, "JPEG"));
    // Returns the trimmed standard output. With -s3 that is the bare value, and a tag that is
    // absent gives an empty string.
    auto exiftool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("exiftool"), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
    };
    // exiftool writes IIM in Windows-1252 and names no character set, as older writers did.
    const std::string caption = "Preis: 5 \u20AC \u2013 \u201Egut\u201C\u2026";
    // The option -overwrite_original keeps the tool from leaving a backup copy of the picture
    // beside it.
    exiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
              QStringLiteral("-IPTC:Caption-Abstract=") + QString::fromStdString(caption),
              QStringLiteral("-IPTC:SpecialInstructions=Nur f\u00FCr \u201EPresse\u201C"), path});
    // Guards the premise: if the block named a character set, the reader would no longer have to
    // choose Windows-1252 by itself.
    ASSERT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:CodedCharacterSet"), path}), "");

    QNImageComments comments;
    comments.ReadFromFile(path.toStdString());
    const DescriptiveMetadata values = comments.GetDescriptive();
    ASSERT_FALSE(values.description.empty());
    // The description is a list of pairs whose second part is the text.
    EXPECT_EQ(values.description.front().second, caption);

    // A described copy keeps the dataset it does not own, now in UTF-8 as the block then says.
    DescriptiveMetadata fresh;
    fresh.creator = "Ann";
    IptcXmpWriter::Write(path.toStdString(), fresh);
    // The values given to the writer do not contain this text, so it can only come from the old
    // block. Had its bytes stayed in Windows-1252 while the block says UTF-8, the umlaut and the
    // quotes would come back wrong.
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:SpecialInstructions"), path}),
              "Nur f\u00FCr \u201EPresse\u201C");
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:By-line"), path}), "Ann");
}

// Follows one JPEG through three states: an extension that is whole, a copy with a broken
// extension, and the original after a described write. The broken bytes go to a file of their own,
// so the write starts from the intact picture.
TEST(IptcXmpReader, AJpegsExtendedXmpIsReadAndADescribedCopyDropsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("many.jpg"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path, "JPEG"));
    auto exiftool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("exiftool"), arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
    };
    // More keywords than one segment's packet holds: exiftool moves them into the extension.
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                          QStringLiteral("-XMP-dc:Title=Many words")};
    // An entry has 34 characters plus 17 for its rdf:li tags, so 1500 of them need at least 76,500
    // bytes, more than the 65,535 a JPEG segment can hold. The padding to four digits keeps the
    // entries equally long.
    for (int i = 0; i < 1500; ++i)
        arguments << QStringLiteral("-XMP-dc:Subject+=keyword number %1 of a long list").arg(i, 4, 10, QLatin1Char('0'));
    exiftool(arguments << path);
    // Guards the premise: without this property the packet fitted into one segment and the rest of
    // the test would prove nothing.
    ASSERT_NE(exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-xmpNote:HasExtendedXMP"), path}), "");

    QNImageComments comments;
    comments.ReadFromFile(path.toStdString());
    DescriptiveMetadata values = comments.GetDescriptive();
    // Asserted, not expected, because back() on an empty list is undefined. The last keyword then
    // shows that the order was kept across the extension.
    ASSERT_EQ(values.keywords.size(), 1500u);
    EXPECT_EQ(values.keywords.back(), "keyword number 1499 of a long list");
    ASSERT_FALSE(values.title.empty());
    EXPECT_EQ(values.title.front().second, "Many words");

    // An extension whose parts do not make their whole is left out, with a note.
    QNImageComments damaged;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        const int last = bytes.lastIndexOf("http://ns.adobe.com/xmp/extension/");
        ASSERT_GT(last, 0);
        // The namespace text has 34 characters and a closing zero, so the GUID begins 35 bytes on,
        // and its 32nd and last character is changed here. Choosing between A and B guarantees a
        // different but still valid hexadecimal digit, so this part no longer belongs with the
        // others.
        bytes[last + 35 + 31] = bytes[last + 35 + 31] == 'A' ? 'B' : 'A'; // the last part's GUID
        const QString cut = folder.filePath(QStringLiteral("cut.jpg"));
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing writes out the buffered bytes; the reader opens the file by its path on the next
        // line and must find it complete.
        out.close();
        damaged.ReadFromFile(cut.toStdString());
    }
    const DescriptiveMetadata partial = damaged.GetDescriptive();
    EXPECT_LT(partial.keywords.size(), 1500u);
    EXPECT_FALSE(partial.notes.empty());

    // A described copy says the catalogue's keywords only: no stale extension is left.
    DescriptiveMetadata fresh;
    fresh.keywords = {"fresh"};
    IptcXmpWriter::Write(path.toStdString(), fresh);
    // The pointer to the extension must go together with its segments: a property that names a
    // missing extension would mislead other readers.
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-xmpNote:HasExtendedXMP"), path}), "");
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Subject"), path}), "fresh");
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-Warning"), path}), "");
}

// Exiv2 keeps its XMP namespace table for the life of the process, so prefixes learned from one
// file can reach the next one written. That is why each case first reads the odd packet and then
// writes new files in the same process, and why exiftool, a separate process, judges the result.
TEST(IptcXmpReader, APacketThatBindsTheStandardNamespacesToItsOwnPrefixesLeavesLaterWritesWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto exiftool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("exiftool"), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
    };
    auto picture = [&](const char* name, const char* format) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::gray);
        EXPECT_TRUE(image.save(path, format));
        return path.toStdString();
    };
    // The prefixes e, c and d stand for the namespaces usually written as Iptc4xmpExt,
    // Iptc4xmpCore and dc. Code that goes by the prefix instead of the namespace address finds
    // none of the three values.
    const std::string odd =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:e='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'"
        " xmlns:c='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/' xmlns:d='http://purl.org/dc/elements/1.1/'>"
        "<e:LocationShown><rdf:Bag><rdf:li rdf:parseType='Resource'><e:City>Rome</e:City></rdf:li></rdf:Bag>"
        "</e:LocationShown><c:CreatorContactInfo rdf:parseType='Resource'><c:CiAdrCity>Milan</c:CiAdrCity>"
        "</c:CreatorContactInfo><d:creator><rdf:Seq><rdf:li>Anna Lind</rdf:li></rdf:Seq></d:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    // The packet as a JPEG's own (put in as it is, not encoded again) and as a sidecar.
    const std::string jpeg = picture("odd.jpg", "JPEG");
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(jpeg);
        image->readMetadata();
        // The order matters: reading comes first, since it would replace the packet with the
        // file's own. The flag on the next line makes writeMetadata store these bytes as they are
        // instead of encoding the parsed properties again with the usual prefixes.
        image->setXmpPacket(odd);
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    const std::string oddSidecar = folder.filePath(QStringLiteral("odd.xmp")).toStdString();
    {
        // The inner block closes the file at its end, so the sidecar is fully on disk before it is
        // read.
        QFile file(QString::fromStdString(oddSidecar));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(odd.data(), qint64(odd.size()));
    }
    const std::string bmp = picture("odd.bmp", "BMP");
    // The reads are stored as functions so that each one runs inside the loop, directly before the
    // writes it might disturb, and not while the table is built.
    struct Case {
        const char* name;
        std::function<DescriptiveMetadata()> read;
    };
    const Case cases[] = {
        {"a JPEG's own packet",
         [&] {
             QNImageComments comments;
             comments.ReadFromFile(jpeg);
             return comments.GetDescriptive();
         }},
        {"a sidecar",
         [&] {
             QNImageComments comments;
             comments.ReadFromFile(bmp);
             EXPECT_TRUE(comments.ReadSidecar(oddSidecar, "odd.bmp"));
             return comments.GetDescriptive();
         }},
    };
    // Numbers the output files, so the second case cannot pick up a picture or sidecar left by the
    // first.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DescriptiveMetadata read = c.read();
        EXPECT_EQ(read.creator, "Anna Lind");
        EXPECT_EQ(read.creatorContact.city, "Milan");
        EXPECT_EQ(read.location.city, "Rome");

        // Then, in the same process, a described JPEG copy and a sidecar of a BMP.
        DescriptiveMetadata fresh;
        fresh.creator = "Bob Berg";
        fresh.creatorContact.city = "Hamburg";
        fresh.location.city = "Bremen";
        fresh.title = {{"x-default", "Harbour"}};
        fresh.event = {{"x-default", "Birthday"}};
        fresh.persons = {"Ole Berg"};
        ++round;
        const std::string copy = picture(("copy" + std::to_string(round) + ".jpg").c_str(), "JPEG");
        const std::string plain = picture(("plain" + std::to_string(round) + ".bmp").c_str(), "BMP");
        std::string sidecar;
        // The two formats take different paths: the JPEG holds the values itself, while the BMP
        // gets a file beside it, whose path comes back through the last argument.
        ASSERT_EQ(IptcXmpWriter::Write(copy, fresh), IptcXmpWriter::Result::Embedded);
        ASSERT_EQ(IptcXmpWriter::Write(plain, fresh, &sidecar), IptcXmpWriter::Result::Sidecar);
        for (const std::string& written : {copy, sidecar}) {
            SCOPED_TRACE(written);
            const QString path = QString::fromStdString(written);
            EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-Warning"), path}), "");
            // The tool prints one value per line in the order requested, and an absent tag leaves
            // its line out. One comparison thus proves that the six values are present and sit
            // under their standard namespaces.
            EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Creator"), QStringLiteral("-XMP-dc:Title"),
                                QStringLiteral("-XMP-iptcCore:CreatorCity"),
                                QStringLiteral("-XMP-iptcExt:LocationShownCity"), QStringLiteral("-XMP-iptcExt:Event"),
                                QStringLiteral("-XMP-iptcExt:PersonInImage"), path}),
                      "Bob Berg\nHarbour\nHamburg\nBremen\nBirthday\nOle Berg");
        }
        // The reader must also understand what the writer made after the odd prefixes were seen;
        // agreement with exiftool alone would not show that.
        QNImageComments back;
        back.ReadFromFile(copy);
        const DescriptiveMetadata again = back.GetDescriptive();
        EXPECT_EQ(again.creator, "Bob Berg");
        EXPECT_EQ(again.creatorContact.city, "Hamburg");
        EXPECT_EQ(again.location.city, "Bremen");
        EXPECT_EQ(again.persons, std::vector<std::string>{"Ole Berg"});
    }
}
