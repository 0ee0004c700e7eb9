#ifndef QN_DATABASE_LIFETOKEN_H
#define QN_DATABASE_LIFETOKEN_H

#include <memory>

namespace QN {

// Tells whether an object still lives, for work that may run after it has gone (the undo
// actions of a transaction that rolls back later). Each object has its own: a copy or an
// assignment never shares it. Watch is called with the database mutex held.
class LifeToken {
public:
    LifeToken() = default;
    LifeToken(const LifeToken&) {}
    LifeToken& operator=(const LifeToken&) { return *this; }
    ~LifeToken() = default;

    // Expires when the object is destroyed.
    std::weak_ptr<const void> Watch() const
    {
        if (!m_alive)
            m_alive = std::make_shared<char>(0);
        return m_alive;
    }

private:
    mutable std::shared_ptr<const void> m_alive;
};

} // namespace QN

using QN::LifeToken;

#endif
