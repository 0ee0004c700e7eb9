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
    // run's report. Never throws (a catalogue that cannot be asked lets the picture in).
    QString Check(const ImportItem& item);
    // The user cancelled the import at the question: the picture Check answered last (with
    // the reason "stopped here") and every later one stay out; what came in before stays.
    bool Cancelled() const { return m_cancelled; }

private:
    bool Ask(const QString& text);

    QWidget* m_owner;
    Policy m_policy;
    bool m_cancelled = false;
    std::unique_ptr<QN::ImageHashEntity> m_entity;
    // The content hashes this run took in, with the name of the picture that brought each.
    std::map<std::string, QString> m_seen;
};

#endif
