#ifndef QN_PICTURE_DEADLINEDEVICE_H
#define QN_PICTURE_DEADLINEDEVICE_H

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <utility>
#include <vector>

// A picture as Qt's decoders read it, a file or bytes held in memory (a camera RAW's preview,
// a metafile's bitmap), which stops giving bytes once the thread's DecodeDeadline has passed
// or its stop is asked: the decoder then fails at its next read instead of going on.
class DeadlineDevice : public QIODevice {
public:
    explicit DeadlineDevice(const QString& path);
    explicit DeadlineDevice(const QByteArray& bytes);
    ~DeadlineDevice() override;

    bool open(OpenMode mode) override;
    void close() override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override { return false; }
    // True when a read was refused because the deadline had passed.
    bool Late() const { return m_late; }
    // Leaves out the bytes from (a chunk that the decoder must not see, or need not read);
    // before the first read. Spans may be given in any order; overlapping ones count once.
    void Hide(qint64 from, qint64 length);
    // Gives at most this many bytes a read, so that the clock is looked at often: for a decoder
    // that takes short reads as they come (Qt's JPEG reader, whose scans can take long over
    // few bytes), never for one that takes a short read for the end.
    void SetReadSlice(qint64 bytes) { m_slice = bytes; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    std::unique_ptr<QIODevice> m_source; // a file buffered: the wrapper itself is not
    // Where a position of the bytes given lies in the source.
    qint64 SourcePosition(qint64 pos) const;

    std::vector<std::pair<qint64, qint64>> m_hidden; // (from, length) in the source, sorted, apart
    qint64 m_hiddenBytes = 0;
    qint64 m_slice = 0;
    bool m_late = false;
    unsigned m_reads = 0;
};

#endif
