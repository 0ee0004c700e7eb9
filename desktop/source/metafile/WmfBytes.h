#ifndef QN_METAFILE_WMFBYTES_H
#define QN_METAFILE_WMFBYTES_H

#include <QByteArray>

#include <cstdint>
#include <string>

// A window on a metafile's bytes (the whole file, one record's parameters, a bitmap) with
// little-endian reads. Every read is checked against the bytes of the window: one past its
// end throws QNImagingException LoadFailed naming what was being read, so no record can
// make the reader look outside the file.
class WmfBytes {
public:
    WmfBytes() = default;
    // The window [at, at + length) of the array, which must outlive it; what names the
    // window in failure texts ("record StretchDIB").
    WmfBytes(const QByteArray& bytes, qsizetype at, qsizetype length, std::string what);

    qsizetype Size() const { return m_length; }
    bool Has(qsizetype at, qsizetype length) const
    {
        return at >= 0 && length >= 0 && at <= m_length && length <= m_length - at;
    }

    std::uint8_t U8(qsizetype at) const;
    std::uint16_t U16(qsizetype at) const;
    std::int16_t S16(qsizetype at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(qsizetype at) const;
    std::int32_t S32(qsizetype at) const { return static_cast<std::int32_t>(U32(at)); }
    // A copy of [at, at + length) (checked).
    QByteArray Mid(qsizetype at, qsizetype length) const;
    // A smaller window inside this one (checked).
    WmfBytes Sub(qsizetype at, qsizetype length, const std::string& what) const;

    const std::string& What() const { return m_what; }

    // Throws LoadFailed "Metafile <what>".
    [[noreturn]] static void Damaged(const std::string& what);

private:
    void Need(qsizetype at, qsizetype length) const;

    const QByteArray* m_bytes = nullptr;
    qsizetype m_at = 0;
    qsizetype m_length = 0;
    std::string m_what;
};

#endif
