#ifndef QN_CORE_STORAGE_H
#define QN_CORE_STORAGE_H

#include <string>

namespace QN {

// A volume or folder that holds picture files (table QNStorage). Storage 1 is the
// repository; all others are overspill volumes. Every setter marks the record dirty.
class Storage {
public:
    Storage();
    Storage(const Storage& other) = default;
    Storage& operator=(const Storage& other) = default;
    virtual ~Storage();

    // Storage 1 is the repository folder ("RepositoryPath").
    bool IsRepository() const { return m_storageId == 1; }

    const std::string& GetVolumeName() const { return m_volumeName; }
    const std::string& GetPath() const { return m_path; }
    bool GetFixedMedia() const { return m_fixedMedia; }
    bool GetWritableMedia() const { return m_writableMedia; }

    void SetVolumeName(const std::string& value);
    void SetPath(const std::string& value);
    void SetFixedMedia(bool value);
    void SetWritableMedia(bool value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetStorageId() const { return m_storageId; }
    void SetStorageId(long value);
    bool IsStored() const { return m_storageId != -1; }

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    std::string m_volumeName;
    std::string m_path;
    bool m_fixedMedia;
    bool m_writableMedia;
    bool m_dirty;
    long m_storageId;
};

} // namespace QN

using QN::Storage;

#endif
