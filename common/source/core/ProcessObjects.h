#ifndef QN_CORE_PROCESSOBJECTS_H
#define QN_CORE_PROCESSOBJECTS_H

// The objects that exist once per process, and the orders in which they come and go.
//
// Built before the program's start-up code runs, in this order:
//   1 the registry of refreshable panels       ui/QNRefreshablePanel (an empty list)
//   2 the tray's list lock                      the image tray (an unlocked mutex)
//   3 the tray's loader stop event              the image tray (auto-reset, not signalled)
//   4 the tray's watcher stop event             the image tray (auto-reset, not signalled)
//   5 the application object                    main: Qt wants its application object made
//                                               in main, so QNGuardedApplication and
//                                               QNApplication are main's locals
//   6 the database object (SQLiteDatabase)      main's local, made right after the Qt
//                                               application; its base constructor makes it
//                                               the one Database
//   7 the database mutex                        Database::Mutex()
//   8 the image-manager mutex                   ImageManager::ImageManagerMutex() (the
//                                               database mutex: one lock, one order)
//   9 the last search (match all, no terms)     Search::GetLastSearch()
// Objects 7 to 9 are built by this file's static initialisation, in that order; the two
// mutexes are never destroyed, so whatever runs at exit may still take them.
//
// Built on first use by their accessor, each registered for destruction when it is built:
// ImageManager::Instance (only once the constructor succeeded: a failed first call, code 64,
// registers nothing and the next call builds again), XercesConfigurationFile::Instance,
// XercesUserFile::Instance, XercesLabelFile::Instance, XercesDataElementManager::Instance,
// XercesSearchFile::Instance, XercesElementFile::Instance, SearchResultList::Instance,
// ElementXmlCodec::Instance and the main frame's empty tooltip text.
//
// At exit the registered destructions run in reverse order: the objects built on first use
// go first, the most recently built first (start-up builds the XML stores before the image
// manager, so the manager goes before them), then the static objects from the last search
// back. The image manager's destructor only deletes objects (cached images, groups, authors,
// companies, storages) and needs no database; the database object's destructor never closes
// the connection (start-up and shutdown do that).

namespace QN {

class ProcessObjects {
public:
    // Builds objects 7 to 9 above in their order. Runs once by static initialisation of this
    // file; calling it again changes nothing.
    static void BuildStatics();
};

} // namespace QN

using QN::ProcessObjects;

#endif
