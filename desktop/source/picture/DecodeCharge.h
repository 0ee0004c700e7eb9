#ifndef QN_PICTURE_DECODECHARGE_H
#define QN_PICTURE_DECODECHARGE_H

#include <cstdint>
#include <string>

// Holds bytes of the process's decode budget (DecodeBudget) for its life. The first charge a
// thread takes is the one that counts: charges made on the same thread while it is held are
// covered by it and hold nothing more (the outer caller charged for everything it decodes),
// which also means a thread never waits on itself.
class DecodeCharge {
public:
    // Waits for the bytes; throws QNImagingException PictureTooLarge beyond the whole budget
    // (what names the picture and its size in the message).
    DecodeCharge(std::int64_t bytes, const std::string& what);
    ~DecodeCharge();
    DecodeCharge(const DecodeCharge&) = delete;
    DecodeCharge& operator=(const DecodeCharge&) = delete;

    // The bytes this charge holds (0 when an outer charge covers it).
    std::int64_t Bytes() const { return m_bytes; }
    // True while the calling thread holds a charge.
    static bool ThreadIsCharged();

private:
    std::int64_t m_bytes = 0;
    bool m_outer = false;
};

#endif
