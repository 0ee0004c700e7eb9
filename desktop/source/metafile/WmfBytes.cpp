/*
 * Gives bounds-checked little-endian access to part of a byte array without copying it. Reads pass
 * their window-relative offset through one check, which throws when the bytes do not fit, and only
 * then add the window's start.
 */
#include "metafile/WmfBytes.h"

#include "picture/QNImagingException.h"

#include <utility>

WmfBytes::WmfBytes(const QByteArray& bytes, qsizetype at, qsizetype length, std::string what)
    : m_bytes(&bytes), m_at(at), m_length(length), m_what(std::move(what))
{
    // Compares the length with what remains after the start, because a sum of the two could
    // overflow. An empty window at the very end is accepted.
    if (at < 0 || length < 0 || at > bytes.size() || length > bytes.size() - at)
        Damaged(m_what + " lies outside the file");
}

void WmfBytes::Damaged(const std::string& what)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "Metafile " + what);
}

void WmfBytes::Need(qsizetype at, qsizetype length) const
{
    if (!Has(at, length))
        Damaged(m_what + " is cut short");
}

std::uint8_t WmfBytes::U8(qsizetype at) const
{
    Need(at, 1);
    return static_cast<std::uint8_t>((*m_bytes)[m_at + at]);
}

std::uint16_t WmfBytes::U16(qsizetype at) const
{
    Need(at, 2);
    const char* p = m_bytes->constData() + m_at + at;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}

std::uint32_t WmfBytes::U32(qsizetype at) const
{
    Need(at, 4);
    const char* p = m_bytes->constData() + m_at + at;
    return std::uint32_t(static_cast<unsigned char>(p[0])) |
           (std::uint32_t(static_cast<unsigned char>(p[1])) << 8) |
           (std::uint32_t(static_cast<unsigned char>(p[2])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(p[3])) << 24);
}

QByteArray WmfBytes::Mid(qsizetype at, qsizetype length) const
{
    Need(at, length);
    return m_bytes->mid(m_at + at, length);
}

WmfBytes WmfBytes::Sub(qsizetype at, qsizetype length, const std::string& what) const
{
    // The constructor checks only against the whole array, so this keeps the new window inside the
    // current one. In a window starting at 100, offset 20 becomes 120.
    Need(at, length);
    return WmfBytes(*m_bytes, m_at + at, length, what);
}
