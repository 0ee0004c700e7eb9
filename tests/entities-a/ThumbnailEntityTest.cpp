/*
 * Tests how thumbnail bytes become text that SQL can hold, and how that text is stored, found and
 * deleted by picture id. The BlobText tests run the encoder and decoder alone, through Encode and
 * Decode. The entity tests go through Store, Load and Remove on a catalogue and look at the table
 * with plain SQL, so a mistake made alike in writing and reading still shows. The failure tests
 * spoil the table or its rows first and expect a fixed code and source line, so edits to the
 * entity's source can change the numbers expected here.
 */
#include "EntitiesFixture.h"

#include "database/QNDatabaseException.h"
#include "database/ThumbnailEntity.h"
#include "database/entities/BlobText.h"
#include "database/entities/SQLiteThumbnailEntity.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace EntitiesTest;

namespace {

const char* const kSource = "common/source/database/entities/SQLiteThumbnailEntity";

// The seed fixes the bytes: std::mt19937 gives the same sequence for the same seed on any
// platform, so a failing case fails again with the same data.
std::vector<unsigned char> RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random() & 0xff);
    return bytes;
}

// Each of the 256 byte values repeated: no offset avoids escapes, the worst case of the room
// the text needs.
std::vector<unsigned char> EveryValue(int repeats)
{
    std::vector<unsigned char> bytes;
    for (int r = 0; r < repeats; ++r)
        for (int v = 0; v < 256; ++v)
            bytes.push_back(static_cast<unsigned char>(v));
    return bytes;
}

// Encodes into a buffer with 16 guard bytes of 0xAA behind the promised capacity, so a write past
// it can be seen.
std::string Encode(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> text(QN::EncodedCapacity(bytes.size()) + 16, 0xAA);
    const int length = QN::EncodeBinary(bytes.data(), static_cast<int>(bytes.size()), text.data());
    // Strictly less, because the terminating zero at text[length] must fit inside the capacity
    // too.
    EXPECT_LT(static_cast<size_t>(length), QN::EncodedCapacity(bytes.size()));
    EXPECT_EQ(text[length], 0);
    EXPECT_EQ(text[QN::EncodedCapacity(bytes.size())], 0xAA) << "wrote past the room";
    return std::string(reinterpret_cast<const char*>(text.data()), length);
}

// Answers the decoder's count, or -1 for malformed text. The buffer keeps text.size() + 1 bytes
// whatever the count, so a caller cuts it down before comparing.
int Decode(const std::string& text, std::vector<unsigned char>& bytes)
{
    bytes.assign(text.size() + 1, 0);
    return QN::DecodeBinary(reinterpret_cast<const unsigned char*>(text.c_str()), bytes.data());
}

ByteBuffer Buffer(const std::vector<unsigned char>& bytes)
{
    ByteBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<int>(bytes.size()));
    return buffer;
}

std::vector<unsigned char> Bytes(const ByteBuffer& buffer)
{
    return std::vector<unsigned char>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

} // namespace

TEST(BlobText, EveryByteValueRoundTripsAndTheTextHoldsNoNulOrQuote)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases = {
        {"one byte", {0x00}},
        {"quote", {0x27}},
        {"escape", {0x01}},
        {"nul quote escape", {0x00, 0x27, 0x01, 0x00, 0x27, 0x01}},
        {"every value once", EveryValue(1)},
        {"every value 40 times", EveryValue(40)},
        {"all 0xff", std::vector<unsigned char>(1000, 0xff)},
        {"random 1", RandomBytes(1, 1)},
        {"random 255", RandomBytes(255, 2)},
        {"random 4096", RandomBytes(4096, 3)},
        {"random 30000", RandomBytes(30000, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = Encode(c.bytes);
        EXPECT_EQ(text.find('\0'), std::string::npos);
        EXPECT_EQ(text.find('\''), std::string::npos);
        std::vector<unsigned char> back;
        const int n = Decode(text, back);
        // Has to stop the test on a mismatch: a -1 cast to size_t in the next step would ask
        // resize for an impossible size.
        ASSERT_EQ(n, static_cast<int>(c.bytes.size()));
        back.resize(static_cast<size_t>(n));
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(BlobText, NoBytesEncodeAsXAndDecodeToNothing)
{
    EXPECT_EQ(Encode({}), "x");
    std::vector<unsigned char> back;
    EXPECT_EQ(Decode("x", back), 0);
}

TEST(BlobText, MalformedTextsAreRefused)
{
    std::vector<unsigned char> back;
    EXPECT_EQ(Decode("", back), -1);                 // not even the offset
    EXPECT_EQ(Decode("\x05\x01\x04zz", back), -1);   // unknown escape
    EXPECT_EQ(Decode("\x05zz\x01", back), -1);       // escape cut off by the end
    // The first byte, 5, is the offset added back to each decoded byte. The pair 1,1 stands for 0
    // and gives 0 + 5 = 5; the pair 1,3 stands for 0x27 and gives 0x27 + 5 = 0x2c.
    EXPECT_EQ(Decode("\x05\x01\x01\x01\x03", back), 2);
    EXPECT_EQ(back[0], 0x05);
    EXPECT_EQ(back[1], 0x05 + 0x27);
}

class ThumbnailEntityTest : public Catalogue {
protected:
    SQLiteThumbnailEntity thumbnails;
};

TEST_F(ThumbnailEntityTest, RandomBytesOfSeveralSizesRoundTrip)
{
    const size_t sizes[] = {1, 2, 3, 100, 1000, 30000, 65536};
    long imageId = 1;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const auto bytes = RandomBytes(size, static_cast<unsigned>(size));
        thumbnails.Store(Buffer(bytes), imageId);
        ByteBuffer loaded;
        thumbnails.Load(loaded, imageId);
        EXPECT_EQ(Bytes(loaded), bytes);
        ++imageId;
    }
    // Ids beyond 32 bits are written and found as they are.
    const auto bytes = RandomBytes(500, 99);
    // Cut to 32 bits, 5000000000 would become 705032704, and the query for ids above 4294967296 (2
    // to the power 32) would find no row.
    thumbnails.Store(Buffer(bytes), 5000000000L);
    EXPECT_EQ(Value("SELECT imageId FROM QNThumbnail WHERE imageId > 4294967296"), "5000000000");
    ByteBuffer loaded;
    thumbnails.Load(loaded, 5000000000L);
    EXPECT_EQ(Bytes(loaded), bytes);
}

TEST_F(ThumbnailEntityTest, NulQuoteAndEscapeBytesSurviveAndTheStoredTextHoldsNeither)
{
    const std::vector<unsigned char> bytes = {0x00, 0x27, 0x01, 0x00, 0x27, 0x01, 0x80, 0xff};
    thumbnails.Store(Buffer(bytes), 7);
    const std::string text = Value("SELECT thumbnail FROM QNThumbnail WHERE imageId = 7");
    // SQLite's length() of a text counts characters and stops at the first NUL; cast to a blob it
    // counts all bytes, which is what text.size() counts.
    EXPECT_EQ(Value("SELECT length(CAST(thumbnail AS BLOB)) FROM QNThumbnail"),
              std::to_string(text.size()));
    EXPECT_EQ(text.find('\''), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    ByteBuffer loaded;
    thumbnails.Load(loaded, 7);
    EXPECT_EQ(Bytes(loaded), bytes);
}

TEST_F(ThumbnailEntityTest, EmptyBytesAreStoredAsXAndLoadAsNothing)
{
    thumbnails.Store(ByteBuffer(), 3);
    EXPECT_EQ(Value("SELECT thumbnail FROM QNThumbnail WHERE imageId = 3"), "x");
    ByteBuffer loaded;
    thumbnails.Load(loaded, 3);
    EXPECT_EQ(loaded.GetSize(), 0);
}

TEST_F(ThumbnailEntityTest, StoringTwiceKeepsOneRowWithTheSecondThumbnail)
{
    // The second thumbnail is shorter than the first (200 bytes against 300), so leftovers of the
    // first would show in the comparison.
    thumbnails.Store(Buffer(RandomBytes(300, 1)), 4);
    const auto second = RandomBytes(200, 2);
    thumbnails.Store(Buffer(second), 4);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNThumbnail WHERE imageId = 4"), "1");
    ByteBuffer loaded;
    thumbnails.Load(loaded, 4);
    EXPECT_EQ(Bytes(loaded), second);
}

TEST_F(ThumbnailEntityTest, TwoRowsForAPictureRefuseTheStoreAndChangeNeither)
{
    // Plain SQL, because Store itself keeps one row for a picture; the table accepts the
    // duplicate.
    Sql("INSERT INTO QNThumbnail (imageId, thumbnail) VALUES (5, 'first')");
    Sql("INSERT INTO QNThumbnail (imageId, thumbnail) VALUES (5, 'second')");
    ExpectDatabaseFailure([&] { thumbnails.Store(Buffer(RandomBytes(10, 1)), 5); }, 18, kSource,
                          101, "More than one thumbnail entry for an image");
    EXPECT_EQ(Rows("SELECT thumbnail FROM QNThumbnail ORDER BY thumbnail"), "first;second");
}

TEST_F(ThumbnailEntityTest, MissingThumbnailIsCode30)
{
    ByteBuffer loaded;
    // An absent row has its own code, 30, apart from 19 for a failed query or an unreadable text.
    ExpectDatabaseFailure([&] { thumbnails.Load(loaded, 9); }, 30, kSource, 126,
                          "Thumbnail not in database.");
    EXPECT_EQ(loaded.GetSize(), 0);
}

TEST_F(ThumbnailEntityTest, AStoredTextThatIsNoEncodingFailsInsteadOfGivingBytes)
{
    // Here 'a' is the offset and char(1) starts an escape that 'b' does not complete to a known
    // one. The empty text of picture 8 lacks even the offset. Both make the decoder answer -1,
    // which Load has to report as a failure.
    Sql("INSERT INTO QNThumbnail (imageId, thumbnail) VALUES (6, 'a' || char(1) || 'b')");
    Sql("INSERT INTO QNThumbnail (imageId, thumbnail) VALUES (8, '')");
    for (long id : {6L, 8L}) {
        ByteBuffer loaded;
        ExpectDatabaseFailure([&] { thumbnails.Load(loaded, id); }, 19, kSource, 131);
    }
}

TEST_F(ThumbnailEntityTest, RemoveDeletesTheRowAndAMissingRowIsNoFailure)
{
    thumbnails.Store(Buffer(RandomBytes(10, 1)), 11);
    thumbnails.Store(Buffer(RandomBytes(10, 2)), 12);
    thumbnails.Remove(11);
    thumbnails.Remove(11);
    EXPECT_EQ(Rows("SELECT imageId FROM QNThumbnail"), "12");
}

TEST_F(ThumbnailEntityTest, FailingStatementsReportTheirCodesAndLines)
{
    ByteBuffer loaded;
    // The update and the insert fail on their own while the count still works.
    Sql("INSERT INTO QNThumbnail (imageId, thumbnail) VALUES (1, 'x')");
    // Store counts the picture's rows first, then updates one row or inserts when there is none.
    // The triggers let the count pass: picture 1 has a row and runs into NoUpdate, picture 2 has
    // none and runs into NoInsert. The row for picture 1 goes in before NoInsert exists.
    Sql("CREATE TRIGGER NoUpdate BEFORE UPDATE ON QNThumbnail BEGIN SELECT RAISE(ABORT, 'no "
        "update'); END");
    Sql("CREATE TRIGGER NoInsert BEFORE INSERT ON QNThumbnail BEGIN SELECT RAISE(ABORT, 'no "
        "insert'); END");
    ExpectDatabaseFailure([&] { thumbnails.Store(Buffer(RandomBytes(10, 1)), 1); }, 18, kSource,
                          85, "no update");
    ExpectDatabaseFailure([&] { thumbnails.Store(Buffer(RandomBytes(10, 1)), 2); }, 18, kSource,
                          96, "no insert");
    EXPECT_EQ(Rows("SELECT imageId, thumbnail FROM QNThumbnail"), "1|x");

    // Without the table the count itself fails, so Store now reports 16 from there and not 18.
    Sql("DROP TABLE QNThumbnail");
    ExpectDatabaseFailure([&] { thumbnails.Store(Buffer(RandomBytes(10, 1)), 1); }, 16, kSource,
                          73);
    ExpectDatabaseFailure([&] { thumbnails.Load(loaded, 1); }, 19, kSource, 122);
    ExpectDatabaseFailure([&] { thumbnails.Remove(1); }, 28, kSource, 152);
}

TEST_F(ThumbnailEntityTest, TheFactoryMakesTheSQLiteEntity)
{
    std::unique_ptr<ThumbnailEntity> entity(Database::CreateThumbnailEntity());
    ASSERT_NE(dynamic_cast<SQLiteThumbnailEntity*>(entity.get()), nullptr);
    entity->Store(Buffer({1, 2, 3}), 1);
    ByteBuffer loaded;
    entity->Load(loaded, 1);
    EXPECT_EQ(Bytes(loaded), (std::vector<unsigned char>{1, 2, 3}));
}
