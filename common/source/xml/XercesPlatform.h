#ifndef QN_CORE_XERCES_XERCESPLATFORM_H
#define QN_CORE_XERCES_XERCESPLATFORM_H

namespace QN {

// Starts the XML library once per process (default locale, no panic handler, default memory
// manager). A second call returns at once; a failed start is swallowed and not retried. The
// library is never shut down: stores live until process exit.
void InitializeXmlPlatform();
bool IsXmlPlatformInitialized();

} // namespace QN

#endif
