// Seeds of the thumbnail text target: the texts the catalogue stores, made by the program's
// own encoder from a few byte blocks (empty, every byte value, the bytes that need escaping,
// and a block of one repeated value).

#include "FuzzSupport.h"

#include "database/entities/BlobText.h"

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Seed(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> text(QN::EncodedCapacity(bytes.size()));
    const int n = QN::EncodeBinary(bytes.data(), static_cast<int>(bytes.size()), text.data());
    QNFuzz::WriteBytes(path, text.data(), static_cast<std::size_t>(n));
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path out = QNFuzz::SeedFolder(argc, argv);
    Seed(out / "empty", {});
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(i));
    Seed(out / "every-byte", all);
    Seed(out / "escapes", {0x00, 0x01, 0x27, 0x00, 0x28, 0x02, 0x27});
    Seed(out / "repeated", std::vector<unsigned char>(300, 0x27));
    return 0;
}
