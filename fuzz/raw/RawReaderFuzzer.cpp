// Camera RAW files through the LibRaw reader, from memory and from a file.

#include "../LibraryReaderFuzz.h"

#include "formats/RawFileReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QNFuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Named as a camera file, so that the TIFF-like ones are claimed too.
    return QNFuzz::RunLibraryReader<RawFileReader>(
        data, size, [](const QByteArray& b) { return RawFileReader::HasSignature(b, "picture.dng"); }, true);
}
