// Seeds of the scanner page target: the pages a scanner sends, in the target's input layout
// (see ScanPageFuzzer.cpp): grey 8 and 16 bits, line art, colour in one frame and in three
// passes, lines padded beyond their pixels, a hand scanner's page of unknown length.

#include "FuzzSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Frame {
    int format; // 0 grey, 1 RGB, 2 red, 3 green, 4 blue
    bool last;
    int bytesPerLine;
    int pixelsPerLine;
    int lines; // -1 unknown
    int depth;
    int dataLines; // lines of data actually sent
};

void Put32(std::string& s, int v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
}

std::string Page(const std::vector<Frame>& frames)
{
    std::string s;
    for (const Frame& f : frames) {
        s.push_back(static_cast<char>(f.format));
        s.push_back(f.last ? 1 : 0);
        Put32(s, f.bytesPerLine);
        Put32(s, f.pixelsPerLine);
        Put32(s, f.lines);
        s.push_back(static_cast<char>(f.depth));
        const int length = f.bytesPerLine * f.dataLines;
        s.push_back(static_cast<char>(length & 0xFF));
        s.push_back(static_cast<char>(length >> 8));
        for (int at = 0; at < length;) {
            const int piece = std::min(length - at, 37);
            s.push_back(static_cast<char>(piece - 1));
            for (int i = 0; i < piece; ++i)
                s.push_back(static_cast<char>((at + i) * 29 + f.format * 7));
            at += piece;
        }
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path out = QNFuzz::SeedFolder(argc, argv);
    QNFuzz::WriteBytes(out / "grey8", Page({{0, true, 9, 9, 4, 8, 4}}));
    QNFuzz::WriteBytes(out / "grey16", Page({{0, true, 18, 9, 3, 16, 3}}));
    QNFuzz::WriteBytes(out / "lineart", Page({{0, true, 2, 13, 5, 1, 5}}));
    QNFuzz::WriteBytes(out / "rgb8-padded", Page({{1, true, 24, 7, 3, 8, 3}}));
    QNFuzz::WriteBytes(out / "rgb16", Page({{1, true, 30, 5, 2, 16, 2}}));
    QNFuzz::WriteBytes(out / "three-pass", Page({{2, false, 6, 6, 3, 8, 3}, {3, false, 6, 6, 3, 8, 3}, {4, true, 6, 6, 3, 8, 3}}));
    QNFuzz::WriteBytes(out / "hand-scanner", Page({{0, true, 8, 8, -1, 8, 6}}));
    return 0;
}
