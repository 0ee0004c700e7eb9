#ifndef QN_IMAGING_PICTURESOURCE_H
#define QN_IMAGING_PICTURESOURCE_H

#include <QByteArray>

#include <string>

// Where a library reader takes a picture from: a file by its path, or bytes held in memory
// (a stored preview, a fuzzer's input). Exactly one of the two is set.
class PictureSource {
public:
    static PictureSource File(const std::string& path);
    static PictureSource Bytes(const QByteArray& bytes);

    bool IsFile() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    // The name failures give: the path, or "picture in memory".
    std::string Name() const;
    // The whole content: the bytes, or the file read once (throws QNImagingException
    // LoadFailed when it cannot be read). Files above the decode limit are refused unread.
    QByteArray ReadAll() const;

private:
    std::string m_path;
    QByteArray m_bytes;
};

#endif
