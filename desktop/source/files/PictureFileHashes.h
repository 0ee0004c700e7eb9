#ifndef QN_FILES_PICTUREFILEHASHES_H
#define QN_FILES_PICTUREFILEHASHES_H

#include "database/ImageHashEntity.h"
#include "imaging/ThumbnailMaker.h"
#include "model/values/ByteBuffer.h"

#include <functional>
#include <set>
#include <string>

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

    // What a file the program wrote whole beside the picture's file (the replacement) is, read
    // from it before it takes the file's place: its bytes' hash, its thumbnail (with the
    // picture's size as shown) and its look.
    struct Replacement {
        std::string file;
        std::string fileHash;
        ThumbnailMaker::Thumbnail thumbnail;
        // What the catalogue held of the picture before (for Undo).
        bool hadRow = false;
        ImageHashes previousRow;
        ByteBuffer previousThumbnail; // empty: none
    };

    // Before the replacement is renamed over the picture's file: the catalogue takes the
    // replacement as the picture's file whole, in one transaction (its bytes, look and thumbnail
    // in the row and alongside what the caller stores of it: the record's size), after the
    // leftover note names the rename as pending. A kill before the commit leaves the old file
    // and its entry (the start removes the replacement); a kill after it, an entry that
    // describes the replacement, which the start then puts in place. A picture without a row
    // gets one whose first file is the one in place. Throws the QNException family (then
    // nothing of it is stored and the replacement must not be renamed).
    static void BeforeReplace(long imageId, const std::string& file, const std::string& replacement,
                              const std::function<void(const Replacement&)>& alongside);
    // The replacement did not take the file's place after BeforeReplace committed: the row and
    // the thumbnail go back to what they were, in one transaction with what alongside puts back
    // (the record's size). Throws the QNException family.
    static void Undo(long imageId, const Replacement& made, const std::function<void()>& alongside);

    // The picture's file has new bytes (the program's replacement in place, or another
    // program's change), and thumbnail was made from it anew: the thumbnail is stored in one
    // transaction with the row's file hash and look and with what alongside stores (the
    // record's size). Throws the QNException family (then nothing of it is stored).
    static void Renew(long imageId, const std::string& file, const ByteBuffer& thumbnail,
                      const std::function<void()>& alongside);

    // The profile's note of the files the picture's own edits gave it (the editor's saves, the
    // changes another program made that the catalogue saw): a line of the picture's id, the
    // content hash of the file it came from and that of the new file, written before the
    // catalogue takes the new file. It outlives a restore of the catalogue, so that the look at
    // the repository after one knows a file edited since the backup as its picture's. Nothing is
    // noted while the path is empty.
    static void SetEditNotePath(const std::string& path);
    // The lines noted ("id<tab>came-from<tab>file hash"); Noted the line of such an edit.
    static std::set<std::string> NotedEdits();
    static std::string Noted(long imageId, const std::string& cameFrom, const std::string& fileHash);

    // For the tests that end the process in the middle of a replacement: the replacement is
    // read (nothing committed), the catalogue describes it (before the rename), it is in place
    // (Reach, by the caller, before what is left to do).
    enum class Step { ReplacementRead, ReplacementNoted, Replaced };
    static void SetStepHook(std::function<void(Step)> hook);
    static void Reach(Step step);
};

#endif
