// WebP files through the libwebp reader.

#include "../LibraryReaderFuzz.h"

#include "formats/WebpFileReader.h"

// Sets Qt up once, then passes each input to the shared reader harness along with WebpFileReader's
// own signature test.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QNFuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return QNFuzz::RunLibraryReader<WebpFileReader>(data, size, &WebpFileReader::HasSignature, false);
}
