#ifndef QN_PICTURE_DECODEDEADLINE_H
#define QN_PICTURE_DECODEDEADLINE_H

#include <chrono>
#include <string>

// The time one decode may take. A scope sets the deadline for the decodes its thread makes
// (the outermost scope decides); the loops of the readers that are ours (the metafile player,
// the TIFF reader) and the device Qt's decoders read from look at it, and a decode past it
// fails with QNImagingException PictureTooLarge, so that no picture keeps a worker for
// minutes.
class DecodeDeadline {
public:
    explicit DecodeDeadline(double seconds);
    ~DecodeDeadline();
    DecodeDeadline(const DecodeDeadline&) = delete;
    DecodeDeadline& operator=(const DecodeDeadline&) = delete;

    // True once the thread's deadline has passed (never without a scope).
    static bool Passed();
    // Throws PictureTooLarge naming the picture once the deadline has passed.
    static void Check(const std::string& what);
    // The seconds the thread's scope allows (0 without a scope).
    static double Seconds();

private:
    bool m_outer = false;
};

#endif
