/*
 * Keeps the data of one storage volume. Setters mark the record dirty even when the value is
 * unchanged.
 */
#include "model/records/Storage.h"

namespace QN {

Storage::Storage()
    : m_fixedMedia(false),
      m_writableMedia(true),
      m_dirty(true),
      m_storageId(-1)
{
}

Storage::~Storage() = default;

void Storage::SetVolumeName(const std::string& value)
{
    m_volumeName = value;
    m_dirty = true;
}

void Storage::SetPath(const std::string& value)
{
    m_path = value;
    m_dirty = true;
}

void Storage::SetFixedMedia(bool value)
{
    m_fixedMedia = value;
    m_dirty = true;
}

void Storage::SetWritableMedia(bool value)
{
    m_writableMedia = value;
    m_dirty = true;
}

// A caller that sets the id after storing the row must call SetDirty(false) afterwards, not
// before.
void Storage::SetStorageId(long value)
{
    m_storageId = value;
    m_dirty = true;
}

} // namespace QN
