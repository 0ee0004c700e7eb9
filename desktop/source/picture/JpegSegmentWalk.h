#ifndef QN_PICTURE_JPEGSEGMENTWALK_H
#define QN_PICTURE_JPEGSEGMENTWALK_H

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

// The segments of a JPEG from its start of image to its first scan, followed as libjpeg
// follows them: by their lengths (a marker inside a segment, a comment holding the bytes of an
// end of image, is no marker), over stray bytes, fill bytes and stuffed zeros between them,
// and over a comment or application segment whose length is below 2 (libjpeg skips only the
// length itself). The structure reader and the metadata readers take the same walk, so that
// what they count and read is what the decoder reads. The device is read through a window of
// its bytes, which the walk's users read through too.
class JpegSegmentWalk {
public:
    struct Segment {
        qint64 at = 0;  // the marker's 0xFF
        int marker = 0;
        int length = 0; // as written: below 2 only where LengthUnchecked(marker)
        qint64 DataAt() const { return at + 4; }
        int DataBytes() const { return length > 2 ? length - 2 : 0; }
    };
    // Why the walk ended.
    enum class End {
        Scan,       // a start of scan
        EndOfImage, // an end of image
        Damaged,    // a segment of another kind whose length is below 2 (libjpeg fails there)
        Exhausted   // no marker left in the bytes
    };

    // device: the JPEG at its offset 0 (its start of image is not checked here).
    explicit JpegSegmentWalk(QIODevice& device);

    // The next segment with a length (the markers without one are stepped over); false once
    // the walk ends (Ended says how, EndAt where).
    bool Next(Segment& segment);
    End Ended() const { return m_end; }
    // The offset of the marker that ended the walk; -1 when the bytes ran out.
    qint64 EndAt() const { return m_endAt; }

    // Segments whose length libjpeg does not check: the application segments, comments and
    // the line count.
    static bool LengthUnchecked(int marker);

    // The device's bytes. At: the byte, or -1 past the end. Read: length bytes, zeros past the
    // end (and WasShort true from then on). U16: two bytes, big-endian.
    qint64 Size() const { return m_size; }
    int At(qint64 at);
    QByteArray Read(qint64 at, int length);
    int U16(qint64 at);
    bool WasShort() const { return m_short; }

private:
    // Where libjpeg finds the next marker from at, or -1 when none is left.
    qint64 NextMarker(qint64 at);

    QIODevice& m_device;
    qint64 m_size;
    qint64 m_start = 0;
    QByteArray m_window;
    bool m_short = false;
    qint64 m_at = 2;
    End m_end = End::Exhausted;
    qint64 m_endAt = -1;
};

#endif
