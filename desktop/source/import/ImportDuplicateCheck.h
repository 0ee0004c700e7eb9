#ifndef QN_IMPORT_IMPORTDUPLICATECHECK_H
#define QN_IMPORT_IMPORTDUPLICATECHECK_H

#include <QString>

#include <map>
#include <memory>
#include <string>

class QWidget;
struct ImportItem;

namespace QN {
class ImageHashEntity;
}

// Recognises, in one import run, a picture whose file is already in the catalogue (the same
// content hash) or came earlier in the same run, and asks the user whether to skip it or
// import it anyway, with a choice that holds for the rest of the run. Asked on the thread
// that writes the catalogue, before the picture's file goes into the repository and before
// any of its rows is written.
class ImportDuplicateCheck {
public:
    // What to do with a duplicate: ask each time, or one answer for all of them.
    enum class Policy { Ask = 0, Skip = 1, Import = 2 };

    explicit ImportDuplicateCheck(QWidget* owner, Policy policy = Policy::Ask);
    ~ImportDuplicateCheck();
    ImportDuplicateCheck(const ImportDuplicateCheck&) = delete;
    ImportDuplicateCheck& operator=(const ImportDuplicateCheck&) = delete;

    // Empty when the picture is to be imported; otherwise the reason it is skipped, for the
    // run's report. Never throws (a catalogue that cannot be asked lets the picture in). An
    // item let in is held for the other items of its batch until Settle says whether it was
    // placed; an item that was let in once is not asked about again.
    QString Check(ImportItem& item);
    // Whether an earlier item with the same file is let in but not placed yet: the item waits
    // for the next batch, when the earlier one's fate is known.
    bool WaitsForEarlier(const ImportItem& item) const;
    // After the item's batch: a placed picture is remembered for the rest of the run; one that
    // failed or was not written is forgotten (a later copy of its file is no duplicate of it).
    void Settle(const ImportItem& item, bool placed);
    // The user cancelled the import at the question: the picture Check answered last (with
    // the reason "stopped here") and every later one stay out; what came in before stays.
    bool Cancelled() const { return m_cancelled; }

private:
    bool Ask(const QString& text);

    struct Taken {
        QString shown;
        long order = 0;
        bool placed = false;
    };

    QWidget* m_owner;
    Policy m_policy;
    bool m_cancelled = false;
    std::unique_ptr<QN::ImageHashEntity> m_entity;
    // The content hashes this run took in, with the picture that brought each.
    std::multimap<std::string, Taken> m_seen;
};

#endif
