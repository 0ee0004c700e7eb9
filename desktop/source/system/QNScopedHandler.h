#ifndef QN_UI_QNSCOPEDHANDLER_H
#define QN_UI_QNSCOPEDHANDLER_H

#include <utility>

// Installs a handler of a seam (a class with a Handler type and a static SetHandler that
// returns the previous one) for its own lifetime and restores the previous one afterwards:
//     QNUrlOpener::ScopedHandler seen([&](const QUrl& url) { urls.push_back(url); return true; });
template <class Seam>
class QNScopedHandler {
public:
    explicit QNScopedHandler(typename Seam::Handler handler) : m_previous(Seam::SetHandler(std::move(handler))) {}
    QNScopedHandler(const QNScopedHandler&) = delete;
    QNScopedHandler& operator=(const QNScopedHandler&) = delete;
    ~QNScopedHandler() { Seam::SetHandler(std::move(m_previous)); }

private:
    typename Seam::Handler m_previous;
};

#endif
