#ifndef QN_PICTURE_NEWFILENAMING_H
#define QN_PICTURE_NEWFILENAMING_H

#include <string>

// What a writer of a picture's file, of its comments or of an archive gives the file it
// writes anew: the temporary name it fills beside its destination before the rename, and the
// mode of a file it creates. ImageFileWriter passes both on to its callers.
class NewFileNaming {
public:
    // The template of a temporary file beside path ("." + the file name + "." + six X's for
    // the random letters).
    static std::string TemporaryTemplate(const std::string& path);
    // The mode of a file the program creates: 0666 less the process's file-creation mask.
    static unsigned NewFileMode();
};

#endif
