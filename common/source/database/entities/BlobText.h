#ifndef QN_DATABASE_SQLITE_BLOBTEXT_H
#define QN_DATABASE_SQLITE_BLOBTEXT_H

#include <cstddef>

// Bytes as a text that a quoted SQL literal can carry: the first character is an offset
// chosen so that few bytes need escaping, then every byte minus that offset; the three values
// that would give a NUL, the escape character 0x01 or a single quote are written as 0x01
// followed by 0x01, 0x02 or 0x03. The text never holds a NUL or a single quote; no bytes
// encode as "x".
namespace QN {

// Room for the text of length bytes, its terminating NUL included: enough whatever the bytes
// are, since the best offset leaves at most 3 * length / 254 bytes to escape.
std::size_t EncodedCapacity(std::size_t length);

// Writes the text of length bytes (a length of 0 or less gives "x") and its terminating NUL
// into output, which holds at least EncodedCapacity(length) bytes; returns the text's length.
int EncodeBinary(const unsigned char* bytes, int length, unsigned char* output);

// Reads a NUL-terminated text into output, which holds at least as many bytes as the text
// (the bytes are never more); returns their number, or -1 when the text is no encoding (an
// empty text, an escape followed by anything but 0x01, 0x02 or 0x03).
int DecodeBinary(const unsigned char* text, unsigned char* output);

} // namespace QN

#endif
