#ifndef QN_CORE_XERCES_XERCESSTORESLOT_H
#define QN_CORE_XERCES_XERCESSTORESLOT_H

#include "xml/XercesPlatform.h"

#include <memory>
#include <mutex>
#include <string>

namespace QN {

// The process-wide object of one XML store class. A store's Instance() is
//     static XercesStoreSlot<Store>& slot() { static XercesStoreSlot<Store> s("QNFile.xml"); return s; }
//     Store& Store::Instance() { return slot().Get(); }
// Get() starts the XML library when needed and builds the store on first use with
// new Store(fileName) (a relative name is read from the working folder). A constructor that
// throws leaves the slot empty, so the next Get() tries again. The store is destroyed at
// process exit with the slot (its destructor must not throw).
//
// Tests: Reset(fileName) drops the current store WITHOUT saving it and makes the next Get()
// load fileName afresh, so one process can run many cases. Not meant to be called while other
// threads use the store.
template <class Store>
class XercesStoreSlot {
public:
    explicit XercesStoreSlot(std::string defaultFileName) : m_fileName(std::move(defaultFileName)) {}
    XercesStoreSlot(const XercesStoreSlot&) = delete;
    XercesStoreSlot& operator=(const XercesStoreSlot&) = delete;

    Store& Get()
    {
        if (!IsXmlPlatformInitialized())
            InitializeXmlPlatform();
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_store)
            m_store.reset(new Store(m_fileName));
        return *m_store;
    }

    void Reset(const std::string& fileName)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_store.reset();
        m_fileName = fileName;
    }

    bool HasStore() const
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return m_store != nullptr;
    }

private:
    mutable std::recursive_mutex m_mutex;
    std::string m_fileName;
    std::unique_ptr<Store> m_store;
};

} // namespace QN

using QN::XercesStoreSlot;

#endif
