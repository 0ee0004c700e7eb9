#ifndef QN_IMAGING_IMAGINGTHREADS_H
#define QN_IMAGING_IMAGINGTHREADS_H

// What of the imaging layer a worker thread may call, and the one set-up it needs first.
//
// Call ImagingThreads::Prepare() once on the thread that starts the workers, before they
// start: it sets Qt's decoding limit, initialises exiv2's XMP toolkit with a lock (exiv2
// 0.27 wants that done once, before threads parse comments) and keeps the C library to
// WorkerArenas allocation arenas, so that memory one worker frees serves the others. All are
// idempotent.
//
// Safe from a worker, each call on objects of its own (nothing below is shared between
// threads unless it says so):
//   ImageFileReader   ReadInfo, Load, LoadScaled, LoadBytes: a QImageReader per call.
//   ImageHeaderReader Read, ReadBytes: plain file reads.
//   ImageFileWriter   Save, SaveToBytes, ConvertForFormat: a QImageWriter per call; Save
//                     writes a temporary file beside its target and renames it, so two threads
//                     must not write the same target at once.
//   ThumbnailMaker    every function.
//   ImageOperations   every function, on a RasterImage the thread owns.
//   QNImageComments   ReadFromFile, ReadFromBitmap, WriteToFile, GetValues and the rest, on
//                     a list the thread owns (exiv2 behind ExivAccess, set up by Prepare).
//   RasterImage       a copy per thread; a const RasterImage may be read (copied, saved,
//                     scaled from) by several threads at once, never changed meanwhile.
//   WmfContainer      plays a metafile with a QPainter on a QImage of its own: Qt allows
//                     painting on a QImage from any thread (text drawn that way on four
//                     threads at once came out right on the offscreen platform).
//   QualityFactorTable, FileFormatCodes, ImagingLimits::CheckHeaderSize: pure functions.
// Not from a worker: ReadMetadataFromFileComments (it looks options up in the data-element
// manager and changes a picture's record: the thread that owns the record calls it), and
// anything that shows a window or asks the user.
class ImagingThreads {
public:
    static void Prepare();
    static constexpr int WorkerArenas = 1;
};

#endif
