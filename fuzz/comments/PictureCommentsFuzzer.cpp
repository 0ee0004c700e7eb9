// The reading of picture comments (Exif, IPTC, XMP) on files from anywhere, as the import
// reads them: the comments of the file, the values the catalogue takes, the IPTC and XMP
// descriptions reconciled, every entry as text, and the record filled from them. A file whose comments cannot be read has none; no crash,
// no sanitizer report, no exception the import does not expect.

#include "FuzzSupport.h"

#include "model/exceptions/DebugSink.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesPlatform.h"
#include "filecomments/QNImageComments.h"
#include "picture/QNImagingException.h"
#include "filecomments/ReadMetadataFromFileComments.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::unique_ptr<XercesDataElementManager> g_elements;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The options the record takes come from the data-element file, whose labels come from
    // the label file: a profile as the program's working folder.
    if (!QNFuzz::EnterProfileCopy())
        return 1;
    QN::SetDebugSink([](const std::string&) {});
    QN::InitializeXmlPlatform();
    g_elements = std::make_unique<XercesDataElementManager>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path file = QNFuzz::ScratchFolder() / "picture";
    QNFuzz::WriteBytes(file, data, size);
    QNImageComments comments;
    try {
        comments.ReadFromFile(file.string()); // refuses text chunks that inflate too far
    } catch (const QNImagingException&) {
        return 0;
    }
    if (comments.IsEmpty())
        return 0;
    try {
        comments.GetValues();
        comments.Entries();
        // The texts as the import mends them for XMP.
        DescriptiveMetadata described = comments.GetDescriptive();
        std::vector<std::string> notes;
        described.MendCharacters(notes);
        for (const char* key : {"Exif.Image.Model", "Iptc.Application2.Caption", "Xmp.dc.title"})
            comments.GetValueText(key);
        QN::ImageRecord record;
        ReadMetadataFromFileComments(record, comments, *g_elements);
    } catch (const QNImagingException&) {
    }
    return 0;
}
