// The byte-level helpers of the IPTC and XMP reader: where a damaged IIM block stops holding
// whole datasets, and the prefixes an XMP packet binds.

#include "imaging/IptcXmpReader.h"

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
