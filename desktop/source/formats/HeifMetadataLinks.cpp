/*
 * Makes a copy of an ISO media file in which a metadata item that described several images
 * describes one. SingleLinked finds the meta box, copies its children into a new body with the
 * references box rebuilt by RebuiltReferences, and appends the result as a new meta box. The old
 * box keeps its place and length, so file offsets stored in the metadata still point at the same
 * bytes. An empty result means that nothing was changed.
 */
#include "formats/HeifMetadataLinks.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Big-endian; the caller has checked that the bytes are there, and more than 8 would push the
// first ones out of v.
std::uint64_t Big(const char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

void PutBig(QByteArray& out, std::uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Box {
    qsizetype at = 0;     // where the box begins
    qsizetype header = 0; // its header's bytes
    qsizetype size = 0;   // the whole box
    QByteArray type;
};

// The boxes of bytes [from, to), or none when one of them is damaged.
std::vector<Box> BoxesOf(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    std::vector<Box> boxes;
    for (qsizetype at = from; at < to;) {
        if (to - at < 8)
            return {};
        Box box;
        box.at = at;
        box.header = 8;
        std::uint64_t size = Big(bytes.constData() + at, 4);
        if (size == 1) {
            if (to - at < 16)
                return {};
            size = Big(bytes.constData() + at + 8, 8);
            box.header = 16;
        } else if (size == 0) {
            size = std::uint64_t(to - at);
        }
        // A size below the header's could leave the loop standing still, and one past the range
        // would let callers read outside it.
        if (size < std::uint64_t(box.header) || size > std::uint64_t(to - at))
            return {};
        box.size = qsizetype(size);
        box.type = bytes.mid(at + 4, 4);
        boxes.push_back(box);
        at += box.size;
    }
    return boxes;
}

// The references box rebuilt with every metadata link to one image; empty when none changed.
QByteArray RebuiltReferences(const QByteArray& bytes, const Box& iref, std::uint32_t primary)
{
    const qsizetype payload = iref.at + iref.header;
    if (iref.size - iref.header < 4)
        return QByteArray();
    const int version = static_cast<unsigned char>(bytes[payload]);
    // Version 0 of the box stores item IDs in 16 bits, later ones in 32.
    const int idBytes = version == 0 ? 2 : 4;
    QByteArray entries;
    bool changed = false;
    for (const Box& entry : BoxesOf(bytes, payload + 4, iref.at + iref.size)) {
        const char* p = bytes.constData() + entry.at + entry.header;
        const qsizetype length = entry.size - entry.header;
        // An entry holds the describing item's ID, a two-byte count and that many target IDs; both
        // lengths are checked before the IDs are read.
        if (length < idBytes + 2)
            return QByteArray();
        const std::uint64_t count = Big(p + idBytes, 2);
        if (length < idBytes + 2 + qsizetype(count) * idBytes)
            return QByteArray();
        if (entry.type != "cdsc" || count == 1) {
            entries.append(bytes.mid(entry.at, entry.size));
            continue;
        }
        changed = true;
        // An entry without targets is dropped, which already counts as a change.
        if (count == 0)
            continue;
        std::vector<std::uint64_t> to;
        for (std::uint64_t i = 0; i < count; ++i)
            to.push_back(Big(p + idBytes + 2 + qsizetype(i) * idBytes, idBytes));
        // With targets 3 and 7, a primary of 7 keeps 7, while a primary of 9 keeps 3, the first
        // listed.
        const std::uint64_t kept = std::find(to.begin(), to.end(), primary) != to.end() ? primary : to.front();
        // Box header, two IDs and the count: 14 bytes with 16-bit IDs, 18 with 32-bit ones.
        PutBig(entries, 8 + std::uint64_t(idBytes) * 2 + 2, 4);
        entries.append("cdsc");
        entries.append(p, idBytes); // from
        PutBig(entries, 1, 2);
        PutBig(entries, kept, idBytes);
    }
    if (!changed)
        return QByteArray();
    QByteArray box;
    PutBig(box, std::uint64_t(8 + 4 + entries.size()), 4);
    box.append("iref");
    box.append(bytes.mid(payload, 4)); // version and flags
    box.append(entries);
    return box;
}

} // namespace

QByteArray HeifMetadataLinks::SingleLinked(const QByteArray& file, std::uint32_t primary)
{
    const std::vector<Box> top = BoxesOf(file, 0, file.size());
    const auto meta = std::find_if(top.begin(), top.end(), [](const Box& b) { return b.type == "meta"; });
    // The steps below assume an 8-byte header followed by four bytes of version and flags, hence
    // the 12.
    if (meta == top.end() || meta->header != 8 || meta->size < 12)
        return QByteArray();
    const std::vector<Box> children = BoxesOf(file, meta->at + 12, meta->at + meta->size);
    QByteArray body;
    bool changed = false;
    for (const Box& child : children) {
        QByteArray rebuilt;
        if (child.type == "iref")
            rebuilt = RebuiltReferences(file, child, primary);
        changed = changed || !rebuilt.isEmpty();
        body.append(rebuilt.isEmpty() ? file.mid(child.at, child.size) : rebuilt);
    }
    if (!changed)
        return QByteArray();
    QByteArray copy = file;
    // The old meta box becomes free space, so that nothing after it moves; the new one follows
    // the last box (a box running to the end of the file is given its size first).
    copy.replace(meta->at + 4, 4, "free");
    // This can be the old meta box itself; only its type has been overwritten, so its size field
    // is still filled in here.
    const Box& last = top.back();
    if (last.header == 8 && Big(file.constData() + last.at, 4) == 0) {
        QByteArray size;
        PutBig(size, std::uint64_t(last.size), 4);
        copy.replace(last.at, 4, size);
    }
    QByteArray box;
    PutBig(box, std::uint64_t(12 + body.size()), 4);
    box.append("meta");
    box.append(file.mid(meta->at + 8, 4)); // version and flags
    box.append(body);
    return copy + box;
}
