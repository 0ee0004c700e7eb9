/*
 * Owns a block of bytes with a used size and a capacity. Copies go through Assign, which reuses
 * the block when it is large enough, while moves hand the block over.
 */
#include "model/values/ByteBuffer.h"

#include <cstring>
#include <utility>

ByteBuffer::ByteBuffer(const ByteBuffer& other) { Assign(other.GetData(), other.GetSize()); }

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this != &other)
        Assign(other.GetData(), other.GetSize());
    return *this;
}

// Zeroing the source's size and capacity matches its now null pointer. Otherwise a later Assign to
// it would take the block for still present and write through null.
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_size(std::exchange(other.m_size, 0)), m_capacity(std::exchange(other.m_capacity, 0)),
      m_data(std::move(other.m_data))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_data = std::move(other.m_data);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() = default;

// A negative length counts as zero, and a null source sets the size without copying bytes. After
// 100 bytes, assigning 40 keeps the capacity at 100, so a following 80 needs no allocation.
void ByteBuffer::Assign(const void* source, int length)
{
    if (length < 0)
        length = 0;
    if (m_capacity < length) {
        // A source inside the old block cannot be longer than that block, so the old block
        // is never the source here; still copy before releasing it.
        std::unique_ptr<unsigned char[]> block(new unsigned char[static_cast<size_t>(length)]);
        if (length > 0 && source)
            std::memcpy(block.get(), source, static_cast<size_t>(length));
        m_data = std::move(block);
        m_capacity = length;
        m_size = length;
        return;
    }
    // memmove, not memcpy, because a source inside this block may overlap the target, as when
    // bytes 2 to 5 move to the front.
    m_size = length;
    if (length > 0 && source)
        std::memmove(m_data.get(), source, static_cast<size_t>(length));
}
