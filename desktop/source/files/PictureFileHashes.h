#ifndef QN_FILES_PICTUREFILEHASHES_H
#define QN_FILES_PICTUREFILEHASHES_H

#include "database/ImageHashEntity.h"

#include <functional>
#include <string>

class ByteBuffer;

// The hashes the catalogue keeps of a picture's own file (its row in QNImageHash): the content
// hash of the file's bytes and the perceptual hashes of its encoded thumbnail, with those of
// the thumbnail turned. The import makes a new picture's row from them; every later change of
// the file, made by the program or seen after another program made it, renews the row the same
// way, keeping the content hash of the file the picture came from, so that the start's look at
// the repository finds each file's own bytes.
class PictureFileHashes {
public:
    // The content hash of a file; empty when it cannot be read (said on the debug sink after
    // what).
    static std::string OfFile(const std::string& file, const std::string& what);
    // The look of a picture from its encoded thumbnail; none known when it does not decode.
    static void SetLook(ImageHashes& row, const ByteBuffer& thumbnail);

    // Before a file the program wrote whole beside the picture's file (replacement) is renamed
    // over it: the row names the replacement's bytes as the picture's file and keeps the look
    // of the file still in place, so that whichever of the two a kill leaves there is known as
    // this picture's, the new one by its bytes and the old one by its look (or by its bytes, as
    // the file the picture came from). A picture without a row gets one whose first file is the
    // one in place. Throws the QNException family (the replacement must then not be renamed).
    static void BeforeReplace(long imageId, const std::string& file, const std::string& replacement);

    // The picture's file has new bytes (the program's replacement in place, or another
    // program's change), and thumbnail was made from it anew: the thumbnail is stored in one
    // transaction with the row's file hash and look and with what alongside stores (the
    // record's size). Throws the QNException family (then nothing of it is stored).
    static void Renew(long imageId, const std::string& file, const ByteBuffer& thumbnail,
                      const std::function<void()>& alongside);

    // For the tests that end the process in the middle of a replacement: called once the row
    // names the replacement (before the rename) and as a renewal begins (the new file in place).
    enum class Step { ReplacementNoted, Renewing };
    static void SetStepHook(std::function<void(Step)> hook);
};

#endif
