#ifndef QN_UI_CONTROLID_H
#define QN_UI_CONTROLID_H

#include <QObject>
#include <QString>

// Control ids of the windows: a widget carries its id as objectName "id<number>" and is found
// again under its parent (ids repeat across windows, never inside one):
//     ControlId::Set(label, 20442);
//     auto* size = ControlId::Find<QLabel>(dialog, 20442);
class ControlId {
public:
    static QString Name(int id) { return QStringLiteral("id%1").arg(id); }
    static void Set(QObject* object, int id) { object->setObjectName(Name(id)); }
    // The first descendant of that type and id, or null.
    template <class T>
    static T* Find(const QObject* parent, int id)
    {
        return parent ? parent->findChild<T*>(Name(id)) : nullptr;
    }
};

#endif
