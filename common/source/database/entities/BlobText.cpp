#include "database/entities/BlobText.h"

namespace QN {

namespace {

constexpr unsigned char kEscape = 0x01;
constexpr unsigned char kQuote = '\'';

} // namespace

std::size_t EncodedCapacity(std::size_t length) { return (256 * length + 1262) / 253; }

int EncodeBinary(const unsigned char* bytes, int length, unsigned char* output)
{
    if (length <= 0 || !bytes) {
        output[0] = 'x';
        output[1] = 0;
        return 1;
    }

    int count[256] = {};
    for (int i = 0; i < length; ++i)
        ++count[bytes[i]];

    // The offset that leaves the fewest bytes to escape: a byte needs escaping when, minus
    // the offset, it is 0, the escape or a quote. The offset itself is the first character,
    // so it is never 0 or a quote.
    int offset = 1;
    int fewest = length + 1;
    for (int candidate = 1; candidate < 256; ++candidate) {
        if (candidate == kQuote)
            continue;
        const int escapes = count[candidate] + count[(candidate + kEscape) & 0xff] +
                            count[(candidate + kQuote) & 0xff];
        if (escapes < fewest) {
            fewest = escapes;
            offset = candidate;
            if (escapes == 0)
                break;
        }
    }

    int j = 0;
    output[j++] = static_cast<unsigned char>(offset);
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>((bytes[i] - offset) & 0xff);
        if (c == 0) {
            output[j++] = kEscape;
            output[j++] = 1;
        } else if (c == kEscape) {
            output[j++] = kEscape;
            output[j++] = 2;
        } else if (c == kQuote) {
            output[j++] = kEscape;
            output[j++] = 3;
        } else {
            output[j++] = c;
        }
    }
    output[j] = 0;
    return j;
}

int DecodeBinary(const unsigned char* text, unsigned char* output)
{
    if (!text || text[0] == 0)
        return -1;
    const unsigned char offset = *text++;
    int n = 0;
    for (unsigned char c; (c = *text++) != 0;) {
        if (c == kEscape) {
            switch (*text++) {
            case 1:
                c = 0;
                break;
            case 2:
                c = kEscape;
                break;
            case 3:
                c = kQuote;
                break;
            default:
                // Also an escape at the very end: its NUL is never read past.
                return -1;
            }
        }
        output[n++] = static_cast<unsigned char>((c + offset) & 0xff);
    }
    return n;
}

} // namespace QN
