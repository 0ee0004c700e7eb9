#ifndef QN_FILECOMMENTS_BLANKEDFILEIO_H
#define QN_FILECOMMENTS_BLANKEDFILEIO_H

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A file as exiv2 reads it for its metadata, with some byte ranges read as blanks: the parts
// of its XMP packets that are left out before the library parses them (a document's
// ancestors inside a TIFF's packet), or a whole packet too costly to parse; or read as other
// bytes (a JPEG segment's length below 2, which exiv2 would stop at, read as 2). The file itself
// is never written: a mapping of it is private, copied only where it is blanked.
class BlankedFileIo : public Exiv2::FileIo {
public:
    // A range of the file read as blanks, with the text from textAt in it.
    struct Blank {
        std::int64_t offset = 0;
        std::int64_t length = 0;
        std::string text;
        std::int64_t textAt = 0;
    };
    // The text of an XMP packet without values, for one blanked whole: a library that
    // refuses a packet of blanks reads it as empty.
    static constexpr const char* EmptyPacket = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";

    BlankedFileIo(const std::string& path, std::vector<Blank> blanks);
    ~BlankedFileIo() override;

    long read(Exiv2::byte* buf, long rcount) override;
    int getb() override;
    Exiv2::byte* mmap(bool isWriteable = false) override;
    int munmap() override;

private:
    void Apply(std::int64_t at, Exiv2::byte* bytes, std::int64_t count) const;
    void Unmap();

    std::string m_path;
    std::vector<Blank> m_blanks;
    void* m_mapped = nullptr;
    std::size_t m_mappedBytes = 0;
};

#endif
