// The thumbnail text of the catalogue, decoded as the thumbnail entity decodes what it reads
// (a catalogue file can come from anywhere): the text with its terminating NUL into a block
// of that many bytes, which the bytes must never exceed. The input's bytes are also encoded
// into the room the entity allocates for them, and must decode back to themselves in a text
// that holds neither a NUL nor a single quote.

#include "database/entities/BlobText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return -1;
    // Decoding: the stored text, cut at its first NUL as the database hands it over.
    std::vector<unsigned char> text(data, data + size);
    text.push_back(0);
    std::vector<unsigned char> decoded(text.size());
    const int count = QN::DecodeBinary(text.data(), decoded.data());
    if (count < -1 || count > static_cast<int>(std::strlen(reinterpret_cast<const char*>(text.data()))))
        std::abort();

    // Encoding: exactly the room the entity gives.
    const int length = static_cast<int>(size);
    std::vector<unsigned char> encoded(QN::EncodedCapacity(size));
    const int written = QN::EncodeBinary(data, length, encoded.data());
    if (written < 1 || static_cast<std::size_t>(written) >= encoded.size() || encoded[written] != 0)
        std::abort();
    for (int i = 0; i < written; ++i)
        if (encoded[i] == 0 || encoded[i] == '\'')
            std::abort();
    std::vector<unsigned char> back(static_cast<std::size_t>(written) + 1);
    const int n = QN::DecodeBinary(encoded.data(), back.data());
    if (n != length || (length > 0 && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    return 0;
}
