#ifndef QN_IMPORT_IMPORTWORKFOLDER_H
#define QN_IMPORT_IMPORTWORKFOLDER_H

#include <atomic>
#include <string>

// The import's own corner of the repository: the folder ".qnimport" in which the workers make
// the new files of a run, and in it the journal "pending", which names every file moved from
// there into the repository whose rows are not committed yet. A process that dies during an
// import leaves both behind; ImportRecovery, at the next start, removes what the journal names
// when no entry holds it, and the work folder. No other file is ever removed.
//
// Names are written to the journal by the one thread that writes the catalogue.
class ImportWorkFolder {
public:
    static constexpr const char* FolderName = ".qnimport";
    static constexpr const char* JournalName = "pending";

    // Creates the folder in the repository and opens the journal; QNException 250 when the
    // repository is missing or refuses them.
    explicit ImportWorkFolder(const std::string& repository);
    ImportWorkFolder(const ImportWorkFolder&) = delete;
    ImportWorkFolder& operator=(const ImportWorkFolder&) = delete;
    // Removes the journal, the files left in the folder and the folder; never throws.
    ~ImportWorkFolder();

    const std::string& Path() const { return m_path; }
    // A new file name in the folder with the extension (from any thread).
    std::string NewFile(const std::string& extension);

    // Before the file at workFile is moved into the repository under this name (a plain file
    // name): the name is written to the journal first, with the file's identity (device and
    // inode, which a rename keeps), so that the recovery removes only the file this run moved
    // there, never another that bears the name. QNException 250 when the journal refuses it.
    void NoteMove(const std::string& repositoryName, const std::string& workFile);
    // A journal line's parts: the name, and the identity when the line has one.
    struct JournalLine {
        std::string name;
        bool hasIdentity = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
    };
    static JournalLine ParseJournalLine(const std::string& line);
    // Every noted name's rows are committed, or its file is gone again: empties the journal.
    void ClearJournal();

    static std::string FolderOf(const std::string& repository);

private:
    std::string m_path;
    int m_journal = -1;
    std::atomic<long> m_counter{0};
};

#endif
