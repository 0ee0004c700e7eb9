// HEIC/HEIF and AVIF files through the libheif reader.

#include "../LibraryReaderFuzz.h"

#include "formats/HeifFileReader.h"

// Sets Qt up once through QuietQt, then passes each input to the shared reader harness with a
// signature test that sees at most 64 bytes.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QNFuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QNFuzz::RunLibraryReader<HeifFileReader>(
        data, size, [](const QByteArray& b) { return HeifFileReader::HasSignature(b.left(64)); }, false);
}
