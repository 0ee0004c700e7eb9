#ifndef QN_IMPORT_IMPORTHASHING_H
#define QN_IMPORT_IMPORTHASHING_H

struct ImportItem;

// The hashes of a picture being imported, made on its worker: the content hash of the file
// the picture comes from (a scanned page: its written file), that of the file it gets (which
// differs for a converted picture) and the perceptual hash of its encoded thumbnail. A file
// that cannot be read again gets no content hash; the import goes on without it.
class ImportHashing {
public:
    static void Fill(ImportItem& item);
};

#endif
