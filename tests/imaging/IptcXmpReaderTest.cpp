// The byte-level helpers of the IPTC and XMP reader: where a damaged IIM block stops holding
// whole datasets, the prefixes an XMP packet binds, and the character set of IIM texts that
// name none (Windows-1252); a JPEG's extended XMP read into its packet and dropped from a
// described copy. Files are written and read back by exiftool.

#include "imaging/IptcXmpReader.h"
#include "imaging/IptcXmpWriter.h"
#include "imaging/QNImageComments.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// One dataset of record 2 with a two-byte length.
std::string Dataset(unsigned char tag, const std::string& data)
{
    return std::string{'\x1C', '\x02', static_cast<char>(tag), static_cast<char>(data.size() >> 8),
                       static_cast<char>(data.size() & 0xFF)} +
           data;
}

} // namespace

TEST(IptcXmpReader, AnIimBlockIsWholeUpToTheFirstDatasetThatRunsPastItsEnd)
{
    const std::string byline = Dataset(0x50, "Anna Lind");
    const std::string keyword = Dataset(0x19, "harbour");
    struct Case {
        const char* name;
        std::string block;
        std::size_t intact;
        int datasets;
        bool damaged;
    };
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
    const std::string cp1252 = "5 \x80 \x96 \x84gut\x93 \x85 \x8A\x9F \xE9";
    const std::string text = "5 \u20AC \u2013 \u201Egut\u201C \u2026 \u0160\u0178 \u00E9";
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
    IptcXmpReader::IimText(cp1252, true, &valid);
    EXPECT_FALSE(valid);
}

TEST(IptcXmpReader, AWindowsWritersIimIsReadAndKeptInUtf8)
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiftool is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("windows.jpg"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path, "JPEG"));
    auto exiftool = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("exiftool"), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
    };
    // exiftool writes IIM in Windows-1252 and names no character set, as older writers did.
    const std::string caption = "Preis: 5 \u20AC \u2013 \u201Egut\u201C\u2026";
    exiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
              QStringLiteral("-IPTC:Caption-Abstract=") + QString::fromStdString(caption),
              QStringLiteral("-IPTC:SpecialInstructions=Nur f\u00FCr \u201EPresse\u201C"), path});
    ASSERT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:CodedCharacterSet"), path}), "");

    QNImageComments comments;
    comments.ReadFromFile(path.toStdString());
    const DescriptiveMetadata values = comments.GetDescriptive();
    ASSERT_FALSE(values.description.empty());
    EXPECT_EQ(values.description.front().second, caption);

    // A described copy keeps the dataset it does not own, now in UTF-8 as the block then says.
    DescriptiveMetadata fresh;
    fresh.creator = "Ann";
    IptcXmpWriter::Write(path.toStdString(), fresh);
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:SpecialInstructions"), path}),
              "Nur f\u00FCr \u201EPresse\u201C");
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-IPTC:By-line"), path}), "Ann");
}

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
    for (int i = 0; i < 1500; ++i)
        arguments << QStringLiteral("-XMP-dc:Subject+=keyword number %1 of a long list").arg(i, 4, 10, QLatin1Char('0'));
    exiftool(arguments << path);
    ASSERT_NE(exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-xmpNote:HasExtendedXMP"), path}), "");

    QNImageComments comments;
    comments.ReadFromFile(path.toStdString());
    DescriptiveMetadata values = comments.GetDescriptive();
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
        bytes[last + 35 + 31] = bytes[last + 35 + 31] == 'A' ? 'B' : 'A'; // the last part's GUID
        const QString cut = folder.filePath(QStringLiteral("cut.jpg"));
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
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
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-xmpNote:HasExtendedXMP"), path}), "");
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Subject"), path}), "fresh");
    EXPECT_EQ(exiftool({QStringLiteral("-s3"), QStringLiteral("-Warning"), path}), "");
}
