#ifndef QN_ACQUIRE_SCANFRAMEPARAMETERS_H
#define QN_ACQUIRE_SCANFRAMEPARAMETERS_H

// How the data of one frame are laid out (SANE_Parameters in the program's terms).
struct ScanFrameParameters {
    enum Format { Gray = 0, Rgb = 1, Red = 2, Green = 3, Blue = 4 };

    int format = Gray;
    bool lastFrame = true;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = 0;   // -1: not known before the data end (hand scanners)
    int depth = 8;   // bits per sample: 1, 8 or 16
};

#endif
