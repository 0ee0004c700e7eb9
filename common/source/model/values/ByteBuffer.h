#ifndef QN_CORE_BYTEBUFFER_H
#define QN_CORE_BYTEBUFFER_H

#include <cstddef>
#include <memory>

// Bytes of a thumbnail on their way between the tray, the image manager and the catalogue.
// Keeps its block when a shorter assignment follows; copies are deep.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    virtual ~ByteBuffer();

    // Copies length bytes; the source may lie inside this buffer's own block.
    void Assign(const void* source, int length);
    int GetSize() const { return m_size; }
    const unsigned char* GetData() const { return m_data.get(); }
    unsigned char* GetData() { return m_data.get(); }

private:
    int m_size = 0;
    int m_capacity = 0;
    std::unique_ptr<unsigned char[]> m_data;
};

#endif
