// What a picture's metadata may bring into the catalogue: keywords, persons shown and
// creators once each and a few thousand at most, named in the report when some are left out; metadata too
// large to read is left out with a word, and the picture is imported without it.

#include "import/EngineImportFixture.h"

#include "import/ImportMetadataMapper.h"
#include "import/ImportPreparation.h"
#include "imaging/ImageFileReader.h"
#include "filecomments/QNImageComments.h"
#include "imaging/ThumbnailMaker.h"
#include "picture/DecodeBudget.h"
#include "import/QNImportEngine.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "model/records/Author.h"
#include "database/DatabaseTransaction.h"
#include "core/ImageManager.h"
#include "support/TestSupport.h"

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace QNImportTest;

namespace {

// An XMP packet of those creators, in their order.
std::string CreatorsPacket(const std::vector<std::string>& creators)
{
    std::string p = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                    "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                    "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:creator><rdf:Seq>";
    for (const std::string& n : creators)
        p += "<rdf:li>" + n + "</rdf:li>";
    return p + "</rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// An XMP packet of those keywords and persons shown, each a bag.
std::string Packet(const std::vector<std::string>& keywords, const std::vector<std::string>& persons)
{
    std::string p = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
                    "xmlns:dc='http://purl.org/dc/elements/1.1/' "
                    "xmlns:Iptc4xmpExt='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'><dc:subject><rdf:Bag>";
    for (const std::string& k : keywords)
        p += "<rdf:li>" + k + "</rdf:li>";
    p += "</rdf:Bag></dc:subject><Iptc4xmpExt:PersonInImage><rdf:Bag>";
    for (const std::string& k : persons)
        p += "<rdf:li>" + k + "</rdf:li>";
    return p + "</rdf:Bag></Iptc4xmpExt:PersonInImage></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

std::vector<std::string> Numbered(const std::string& stem, int count, int repeats)
{
    std::vector<std::string> list;
    for (int r = 0; r < repeats; ++r)
        for (int i = 0; i < count; ++i)
            list.push_back(stem + std::to_string(i));
    return list;
}

class ImportMetadataLimits : public EngineImportFixture {};

} // namespace

// Repeated keywords and persons are taken once; beyond the cap the rest is left out and
// counted in the report. (A file of 1.78 million keywords once made as many elements, each
// written on the window thread.)
TEST_F(ImportMetadataLimits, KeywordsAndPersonsAreTakenOnceAndAFewThousandAtMost)
{
    const int most = static_cast<int>(ImportMetadataMapper::MostListEntries);
    struct Case {
        const char* name;
        std::vector<std::string> keywords;
        std::vector<std::string> persons;
        std::size_t keptKeywords;
        std::size_t keptPersons;
        const char* note;
    };
    const Case cases[] = {
        {"each given three times", Numbered("kw", 40, 3), Numbered("Person ", 7, 2), 40, 7, nullptr},
        {"past the cap, each twice", Numbered("kw", most + 500, 2), Numbered("Person ", most + 20, 1),
         std::size_t(most), std::size_t(most), "1000 keywords left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture("keywords.png", 32, 24, "PNG");
        {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            image->setXmpPacket(Packet(c.keywords, c.persons));
            image->writeXmpFromPacket(true);
            image->writeMetadata();
        }
        Image* image = Import(path);
        ASSERT_TRUE(image);
        std::set<std::string> keywords;
        for (const OtherElement* e : image->GetOtherElements())
            for (QN::LanguageDefinition* l : e->GetLanguages())
                keywords.insert(e->GetSeen(l));
        EXPECT_EQ(image->GetOtherElements().size(), c.keptKeywords);
        EXPECT_EQ(keywords.size(), c.keptKeywords); // none twice
        EXPECT_EQ(image->GetPersonElements().size(), c.keptPersons);
        EXPECT_EQ(keywords.count("kw0"), 1u);
        if (c.note) {
            EXPECT_TRUE(NoteSays(std::string("keywords.png: ") + c.note)) << engine.RunNotes().join("\n").toStdString();
            EXPECT_TRUE(NoteSays("20 persons shown left out")) << engine.RunNotes().join("\n").toStdString();
        } else {
            EXPECT_FALSE(NoteSays("left out")) << engine.RunNotes().join("\n").toStdString();
        }
        ImageManager::ResetInstance();
    }
}

// Creators (an XMP list, or Exif's Artist of names separated by semicolons) are taken once
// each and a few thousand at most, as keywords are: each becomes an author of the address
// book. (100,000 creators in one file once made as many authors, on the window thread.)
TEST_F(ImportMetadataLimits, CreatorsAreTakenOnceAndAFewThousandAtMost)
{
    const int most = static_cast<int>(ImportMetadataMapper::MostListEntries);
    struct Case {
        const char* name;
        const char* format;
        int names;
        int repeats;
        bool artist; // Exif's Artist, else dc:creator
        std::size_t kept;
        std::string note;
    };
    const Case cases[] = {
        {"under the cap, each twice", "PNG", most, 2, false, std::size_t(most), ""},
        {"past the cap", "PNG", most + 1, 1, false, std::size_t(most), "1 creators left out"},
        {"an Artist of many names", "JPEG", most + 500, 1, true, std::size_t(most), "500 creators left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(std::string("creators.") + (c.artist ? "jpg" : "png"), 32, 24, c.format);
        const std::vector<std::string> names = Numbered("Creator ", c.names, c.repeats);
        {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            if (c.artist) {
                std::string artist;
                for (const std::string& n : names)
                    artist += (artist.empty() ? "" : "; ") + n;
                image->exifData()["Exif.Image.Artist"] = artist;
            } else {
                image->setXmpPacket(CreatorsPacket(names));
                image->writeXmpFromPacket(true);
            }
            image->writeMetadata();
        }
        Image* image = Import(path);
        ASSERT_TRUE(image) << engine.RunNotes().join("\n").toStdString();
        EXPECT_EQ(image->GetAuthors().size(), c.kept);
        EXPECT_EQ(ImageManager::Instance().GetAuthors().size(), c.kept);
        ASSERT_FALSE(image->GetAuthors().empty());
        EXPECT_EQ(image->GetAuthors().front()->GetName(), "Creator 0");
        if (c.note.empty())
            EXPECT_FALSE(NoteSays("creators left out")) << engine.RunNotes().join("\n").toStdString();
        else
            EXPECT_TRUE(NoteSays(c.note + " (a picture keeps at most 3000)")) << engine.RunNotes().join("\n").toStdString();
        ImageManager::ResetInstance();
    }
}

// A picture of the most creators into a large address book links, creator by creator, the
// first author of exactly that name (cut as the field holds it), else one new author per name:
// no other case, no other spaces. (Each creator was once looked up through the whole book.)
TEST_F(ImportMetadataLimits, CreatorsFindTheirAuthorsInALargeAddressBook)
{
    const int most = static_cast<int>(ImportMetadataMapper::MostListEntries);
    const std::string longName = std::string("Long ") + std::string(60, 'x');
    const std::string cutName = ImportMetadataMapper::Cut(longName, ImportMetadataMapper::NameCharacters,
                                                          ImportMetadataMapper::TextBytes);
    ASSERT_LT(cutName.size(), longName.size());
    {
        ImageManager& manager = ImageManager::Instance();
        DatabaseTransaction transaction;
        auto add = [&](const std::string& name) {
            Author author;
            author.SetName(name);
            manager.InsertAuthor(author);
        };
        for (int i = 0; i < 20000; ++i)
            add("Author " + std::to_string(i));
        for (int i = 0; i < most; i += 2)
            add("Creator " + std::to_string(i));
        for (const char* name : {"Creator 1", "Creator 1", "creator 3", "Creator 5 ", " Creator 7", "CREATOR 9"})
            add(name);
        add(cutName);
        transaction.Commit();
    }
    // The creators: a long one whose cut the book holds, two long ones cut to one new name.
    std::vector<std::string> creators = Numbered("Creator ", most - 3, 1);
    creators.push_back(longName);
    creators.push_back(std::string("Other ") + std::string(60, 'y') + "1");
    creators.push_back(std::string("Other ") + std::string(60, 'y') + "2");

    // What they should link: the first author of the cut name, else a new one of that name.
    std::map<std::string, Author*> firstOfName;
    const std::vector<Author*> before = ImageManager::Instance().GetAuthors();
    const std::size_t authorsBefore = before.size();
    std::set<long> old;
    for (Author* a : before) {
        firstOfName.emplace(a->GetName(), a);
        old.insert(a->GetAuthorId());
    }
    std::multiset<std::string> expected; // an author's id, or "new " and the name
    std::set<std::string> seen, newNames;
    for (const std::string& c : creators) {
        const std::string name = ImportMetadataMapper::Cut(c, ImportMetadataMapper::NameCharacters,
                                                           ImportMetadataMapper::TextBytes);
        const auto found = firstOfName.find(name);
        const std::string key = found != firstOfName.end() ? std::to_string(found->second->GetAuthorId())
                                                           : "new " + name;
        if (found == firstOfName.end())
            newNames.insert(name);
        if (seen.insert(key).second)
            expected.insert(key);
    }
    ASSERT_GT(newNames.size(), std::size_t(most / 2 - 10));

    const std::string path = Picture("creators.png", 32, 24, "PNG");
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        image->setXmpPacket(CreatorsPacket(creators));
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    Image* image = Import(path);
    ASSERT_TRUE(image) << engine.RunNotes().join("\n").toStdString();
    // (The picture is read again from the catalogue, by a manager built afresh: its links come
    // in the catalogue's order.)
    std::multiset<std::string> linked;
    for (Author* a : image->GetAuthors())
        linked.insert(old.count(a->GetAuthorId()) ? std::to_string(a->GetAuthorId()) : "new " + a->GetName());
    std::vector<std::string> onlyLinked, onlyExpected;
    std::set_difference(linked.begin(), linked.end(), expected.begin(), expected.end(), std::back_inserter(onlyLinked));
    std::set_difference(expected.begin(), expected.end(), linked.begin(), linked.end(), std::back_inserter(onlyExpected));
    EXPECT_EQ(onlyLinked, std::vector<std::string>());
    EXPECT_EQ(onlyExpected, std::vector<std::string>());
    EXPECT_EQ(linked.size(), expected.size());
    EXPECT_EQ(ImageManager::Instance().GetAuthors().size(), authorsBefore + newNames.size());
    ImageManager::ResetInstance();
}

// Metadata past the comments' limit is left out with a word; the picture is imported (40 MB of
// XMP in a JPEG's extended packets once refused the whole picture).
TEST_F(ImportMetadataLimits, MetadataTooLargeToReadIsLeftOutAndThePictureImported)
{
    const std::string path = Picture("packets.jpg", 32, 24, "JPEG");
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string id("http://ns.adobe.com/xmp/extension/\0", 35);
    const std::string head = id + std::string(32, '0') + std::string(8, '\0');
    std::string segments;
    for (int i = 0; i < 650; ++i) {
        const std::string body = head + std::string(65000, ' ');
        const std::size_t length = body.size() + 2;
        segments += std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
    }
    bytes.insert(2, segments);
    QNTest::WriteFile(path, bytes);
    Image* image = Import(path);
    ASSERT_TRUE(image) << engine.RunNotes().join("\n").toStdString();
    EXPECT_EQ(image->GetRecord()->GetWidth(), 32);
    EXPECT_TRUE(NoteSays("packets.jpg: its metadata was left out")) << engine.RunNotes().join("\n").toStdString();
}

// The comments are held from their read until their descriptions are taken, the picture's
// decode between: the import's charge covers them all that time, the file's own XMP and a
// sidecar's alike. (Three TIFFs of large packets once took 1.7 GB in one import, charged only
// while their comments were parsed.)
TEST_F(ImportMetadataLimits, CommentsAreChargedWhileTheThumbnailIsDecoded)
{
    std::vector<std::string> keywords = Numbered("keyword ", 20000, 1);
    const std::string own = Picture("own.png", 32, 24, "PNG");
    {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(own);
        image->readMetadata();
        image->setXmpPacket(Packet(keywords, {}));
        image->writeXmpFromPacket(true);
        image->writeMetadata();
    }
    const std::string beside = Picture("beside.png", 32, 24, "PNG");
    QNTest::WriteFile(File("in/beside.xmp"), Packet(keywords, {}));
    std::int64_t held = 0;
    ImportPreparation::SetThumbnailDecoder([&](const std::string& path) {
        held = DecodeBudget::Instance().InUse();
        return ThumbnailMaker::FromFile(path);
    });
    struct Case {
        const char* name;
        std::string path;
        std::int64_t comments;
    };
    const Case cases[] = {
        {"its own XMP", own, QNImageComments::HeldBytes(own)},
        {"a sidecar", beside, QNImageComments::SidecarHeldBytes(File("in/beside.xmp").string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.comments, std::int64_t(10) << 20);
        held = 0;
        Image* image = Import(c.path);
        ASSERT_TRUE(image) << engine.RunNotes().join("\n").toStdString();
        EXPECT_GE(held, c.comments);
        EXPECT_EQ(image->GetOtherElements().size(), 3000u);
        EXPECT_EQ(DecodeBudget::Instance().InUse(), 0);
        ImageManager::ResetInstance();
    }
    ImportPreparation::SetThumbnailDecoder({});

    // Comments that do not fit beside the decode in the budget are left out with the reason,
    // and the picture comes in without them.
    const ImageFileInfo info = ImageFileReader::ReadInfo(own);
    const std::int64_t both =
        QNImageComments::HeldBytes(own) +
        ImageFileReader::DecodeBytes(info, ThumbnailMaker::ThumbnailSize(info.DisplayWidth(), info.DisplayHeight()));
    for (const std::int64_t limit : {both, both - 1}) {
        SCOPED_TRACE(limit);
        DecodeBudget::Instance().SetLimit(limit);
        Image* image = Import(own);
        DecodeBudget::Instance().SetLimit(0);
        ASSERT_TRUE(image) << engine.RunNotes().join("\n").toStdString();
        EXPECT_EQ(image->GetOtherElements().size(), limit == both ? 3000u : 0u);
        EXPECT_EQ(NoteSays("own.png: its metadata was left out: with its picture it would take"), limit != both)
            << engine.RunNotes().join("\n").toStdString();
        ImageManager::ResetInstance();
    }
}
