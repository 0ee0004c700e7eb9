/*
 * Installs a SQLite VFS that wraps the default one and watches reads of main database files. The
 * constructor registers it as the new default, Open places a wrapper in front of each real file
 * handle, and Read counts and calls the hook before passing the call on. Read finds its watch
 * through the shared Current() pointer, so only one watch may live at a time. Create it before
 * opening the connections to observe, and close them before it is destroyed, because they keep
 * pointing at its VFS.
 */
#ifndef QN_TESTS_SUPPORT_PAGEREADWATCH_H
#define QN_TESTS_SUPPORT_PAGEREADWATCH_H

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

// While it lives, every connection opened afterwards reads its main database file through
// this shim, which counts the reads and calls a hook at each (on the reading thread): a test
// sees what a statement still reads after it was asked to stop, without timing it.
class PageReadWatch {
public:
    using Hook = std::function<void(long read)>;

    // readOnlyOnly: only the reads of connections opened read-only (the checks' and workers'
    // own) are counted and hooked.
    explicit PageReadWatch(Hook hook, bool readOnlyOnly = false) : m_readOnlyOnly(readOnlyOnly)
    {
        Current() = this;
        m_hook = std::move(hook);
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "qn-page-read-watch";
        // SQLite allocates this many bytes per file, so the wrapper and the real handle share one
        // block: with a File of 24 bytes and a real handle of 120, it reserves 144.
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
        m_vfs.xOpen = &Open;
        m_vfs.pAppData = this;
        // The 1 makes this the default VFS, so connections that name no VFS go through it.
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~PageReadWatch()
    {
        sqlite3_vfs_unregister(&m_vfs);
        Current() = nullptr;
    }
    // SQLite and Current() hold this object's address, so it must not be copied.
    PageReadWatch(const PageReadWatch&) = delete;
    PageReadWatch& operator=(const PageReadWatch&) = delete;

    long Reads() const { return m_reads.load(); }

private:
    struct File {
        // Must stay the first member: SQLite sees only a sqlite3_file, and the casts back to File
        // rely on both sharing one address.
        sqlite3_file base;
        sqlite3_file* real;
        bool main;
        bool readOnly;
    };

    static PageReadWatch*& Current()
    {
        static PageReadWatch* current = nullptr;
        return current;
    }
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* self = static_cast<PageReadWatch*>(vfs->pAppData);
        auto* wrapped = reinterpret_cast<File*>(file);
        wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
        // Journal and write-ahead log files are wrapped too, but their reads are not counted.
        wrapped->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        wrapped->readOnly = (flags & SQLITE_OPEN_READONLY) != 0;
        // The real VFS gets its own pointer, since pAppData in the copy now holds the watch.
        const int rc = self->m_real->xOpen(self->m_real, name, wrapped->real, flags, outFlags);
        if (rc != SQLITE_OK || !wrapped->real->pMethods) {
            // SQLite calls xClose after a failed open unless pMethods is null.
            file->pMethods = nullptr;
            return rc;
        }
        file->pMethods = &Methods();
        return rc;
    }
    // Every call goes to the real file; reads are counted first. Version 2: no memory-mapped
    // reads, so that every page comes through Read.
    static const sqlite3_io_methods& Methods()
    {
        static const sqlite3_io_methods methods = {
            2,
            [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
            &Read,
            [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xWrite(Real(f), b, n, o); },
            [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); },
            [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); },
            [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); },
            [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); },
            [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
            [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
            [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
            [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); },
            [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
            [](sqlite3_file* f, int drop) { return Real(f)->pMethods->xShmUnmap(Real(f), drop); },
            nullptr,
            nullptr,
        };
        return methods;
    }
    static int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
    {
        PageReadWatch* self = Current();
        const File* file = reinterpret_cast<File*>(f);
        // With m_readOnlyOnly set, a file opened read-write gives false || !true and is skipped;
        // without it, both kinds count.
        if (self && file->main && (file->readOnly || !self->m_readOnlyOnly)) {
            // The first read is number 1. The counter is atomic because connections may read on
            // several threads, and the hook can then run on them at the same time.
            const long n = ++self->m_reads;
            if (self->m_hook)
                self->m_hook(n);
        }
        return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
    }

    bool m_readOnlyOnly;
    Hook m_hook;
    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs{};
    std::atomic<long> m_reads{0};
};

#endif
