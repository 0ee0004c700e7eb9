// JPEG XL files through the libjxl reader.

#include "../LibraryReaderFuzz.h"

#include "formats/JxlFileReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QNFuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QNFuzz::RunLibraryReader<JxlFileReader>(data, size, &JxlFileReader::HasSignature, false);
}
