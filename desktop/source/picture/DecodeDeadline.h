#ifndef QN_PICTURE_DECODEDEADLINE_H
#define QN_PICTURE_DECODEDEADLINE_H

#include <chrono>
#include <functional>
#include <string>

// The time one decode may take. A scope sets the deadline for the decodes its thread makes
// (the outermost scope decides); the loops of the readers that are ours (the metafile player,
// the TIFF reader) and the device Qt's decoders read from look at it, and a decode past it
// fails with QNImagingException PictureTooLarge, so that no picture keeps a worker for
// minutes. A stop request (an import's Cancel) bound to the thread with StopScope counts as the
// deadline passed: every loop that looks at the clock then stops at once, and Check fails with
// QNImagingException Cancelled.
class DecodeDeadline {
public:
    // Binds the stop request to the thread's decodes for the scope's life (scopes nest; the
    // inner one is asked first, then the outer ones).
    class StopScope {
    public:
        explicit StopScope(std::function<bool()> stop);
        ~StopScope();
        StopScope(const StopScope&) = delete;
        StopScope& operator=(const StopScope&) = delete;

    private:
        std::function<bool()> m_stop;
        const StopScope* m_outer;
        friend class DecodeDeadline;
    };

    explicit DecodeDeadline(double seconds);
    ~DecodeDeadline();
    DecodeDeadline(const DecodeDeadline&) = delete;
    DecodeDeadline& operator=(const DecodeDeadline&) = delete;

    // True once the thread's deadline has passed (never without a scope), or a stop is asked.
    static bool Passed();
    // True when a stop bound to the thread is asked for.
    static bool Stopped();
    // Throws Cancelled once a stop is asked, PictureTooLarge naming the picture once the
    // deadline has passed.
    static void Check(const std::string& what);
    // The seconds the thread's scope allows (0 without a scope).
    static double Seconds();

private:
    bool m_outer = false;
};

#endif
