// Zip extraction on archives from anywhere, walked as the import walks them: every entry's
// header, the name checks, and the extraction into a private folder. Failures are results
// (false with a reason), never crashes; nothing is written outside the extraction folder.

#include "FuzzSupport.h"

#include "archive/QNZipArchive.h"
#include "picture/ImagingLimits.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace {

// True when the folder holds exactly the one entry named.
bool HoldsOnly(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    int count = 0;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().filename() != name)
            return false;
        ++count;
    }
    return count == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The archive lies beside a nest of folders; entries are extracted in the innermost one,
    // so that a name that climbs out shows in the folders above it.
    const fs::path scratch = QNFuzz::ScratchFolder();
    const fs::path archive = scratch / "in.zip";
    const fs::path folder = scratch / "a" / "b" / "out";
    std::error_code ec;
    fs::remove_all(scratch / "a", ec);
    fs::create_directories(folder, ec);
    QNFuzz::WriteBytes(archive, data, size);
    {
        QNZipArchive zip(archive.string());
        // The import's limit: no entry beyond the largest picture the program decodes.
        zip.SetEntryLimit(std::uint64_t(ImagingLimits::AllocationLimitMegabytes) * 1024 * 1024);
        if (zip.OpenForReading()) {
            int entries = 0;
            for (bool more = zip.GoToFirstEntry(); more && entries < 10000; more = zip.GoToNextEntry(), ++entries) {
                QNZipEntryInfo info;
                if (!zip.GetCurrentEntryInfo(info))
                    continue;
                QNZipArchive::LeafName(info.name);
                // As the import does: into a file of its choosing; and as the archive's own
                // extraction does: below the folder, by the stored name.
                zip.ExtractCurrentEntryTo((folder / "entry").string());
                zip.ExtractCurrentEntry(folder.string());
            }
            // Once more over all entries, from the start.
            zip.ExtractAll(folder.string());
            zip.Close();
        }
    }
    if (!HoldsOnly(scratch / "a", "b") || !HoldsOnly(scratch / "a" / "b", "out"))
        std::abort(); // an entry was written outside its folder
    for (const auto& e : fs::directory_iterator(scratch, ec)) {
        const std::string name = e.path().filename().string();
        if (name != "in.zip" && name != "a" && name != "files")
            std::abort();
    }
    return 0;
}
