#ifndef QN_IMAGING_DEADLINEDEVICE_H
#define QN_IMAGING_DEADLINEDEVICE_H

#include <QFile>
#include <QIODevice>

// A picture file as Qt's decoders read it, which stops giving bytes once the thread's
// DecodeDeadline has passed: the decoder then fails at its next read instead of going on.
class DeadlineDevice : public QIODevice {
public:
    explicit DeadlineDevice(const QString& path);
    ~DeadlineDevice() override;

    bool open(OpenMode mode) override;
    void close() override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override { return false; }
    // True when a read was refused because the deadline had passed.
    bool Late() const { return m_late; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile m_file; // buffered: the wrapper itself is not
    bool m_late = false;
    unsigned m_reads = 0;
};

#endif
