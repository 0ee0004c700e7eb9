/*
 * Decides whether a picture may enter the import by comparing its content hash first with those
 * this run has taken in, then with the catalogue. Check records each picture it lets in, Settle
 * later confirms or removes that record, and WaitsForEarlier reads the records to tell whether a
 * picture must be held back until an earlier one is settled. An answer given for the whole run
 * replaces the policy, so later duplicates are decided without a question.
 */
#include "import/ImportDuplicateCheck.h"

#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"
#include "database/Database.h"
#include "database/ImageHashEntity.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "import/ImportItem.h"

#include <cstdio>

namespace {

QString Label(const char* key)
{
    return LabelText(XercesLabelFile::Instance().GetLabel(key));
}

// "YYYY-MM-DD HH:MM:SS" of the stored import date and time (unknown parts as stored).
QString ImportedAt(const ContentHashMatch& match)
{
    char text[128];
    // Date and time are decimal numbers split by division: 20240315 gives 2024-03-15, and 93005
    // gives 09:30:05, with the padding restoring the lost zero.
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", match.importDate / 10000,
                  match.importDate / 100 % 100, match.importDate % 100, match.importTime / 10000,
                  match.importTime / 100 % 100, match.importTime % 100);
    return QString::fromLatin1(text);
}

} // namespace

ImportDuplicateCheck::ImportDuplicateCheck(QWidget* owner, Policy policy) : m_owner(owner), m_policy(policy) {}

ImportDuplicateCheck::~ImportDuplicateCheck() = default;

QString ImportDuplicateCheck::Check(ImportItem& item)
{
    // Without a hash there is nothing to compare, so the picture goes in and leaves no record.
    if (item.hashes.contentHash.empty())
        return {};
    const auto [from, to] = m_seen.equal_range(item.hashes.contentHash);
    auto earlier = m_seen.end();
    for (auto it = from; it != to; ++it) {
        if (it->second.order == item.order)
            return {}; // itself, from an earlier look at its batch
        // The loop goes on after a match, since the item's own entry may still follow.
        if (earlier == m_seen.end())
            earlier = it;
    }
    QString question;
    QString skipped;
    if (!item.duplicateAnswered) {
        try {
            if (earlier != m_seen.end()) {
                const QString& first = earlier->second.shown;
                question = LabelFormatter::Format(Label("UIDialogImportDuplicateInRun"), {item.shown, first});
                skipped = LabelFormatter::Format(Label("UIDialogImportDuplicateInRunSkipped"), {first});
            } else {
                // Created at the first catalogue lookup and kept for later ones.
                if (!m_entity)
                    m_entity.reset(Database::CreateImageHashEntity());
                const std::vector<ContentHashMatch> matches = m_entity->FindByContent(item.hashes.contentHash);
                if (!matches.empty()) {
                    const QString id = QString::number(matches.front().imageId);
                    const QString when = ImportedAt(matches.front());
                    question =
                        LabelFormatter::Format(Label("UIDialogImportDuplicateInCatalogue"), {item.shown, id, when});
                    skipped = LabelFormatter::Format(Label("UIDialogImportDuplicateSkipped"), {id, when});
                }
            }
        } catch (const QNException& e) {
            QN::DebugOutput("Import: duplicate check failed: " + e.GetMessage() + "\n");
            // The question may already be set when formatting the skip reason throws; clearing it
            // lets the picture in unasked.
            question.clear();
        }
        if (!question.isEmpty()) {
            const bool import = m_policy == Policy::Import || (m_policy == Policy::Ask && Ask(question));
            // Tested before the answer, because Ask returns false for Cancel as well as for No.
            if (m_cancelled)
                return Label("UIDialogImportStoppedHere");
            if (!import)
                return skipped;
        }
        // Also set when no duplicate was found, so another Check of this item asks nothing; a
        // skipped item never gets here.
        item.duplicateAnswered = true;
    }
    m_seen.emplace(item.hashes.contentHash, Taken{item.shown, item.order, false});
    return {};
}

// If picture 3 is taken in and picture 5 has the same hash, 5 waits until Settle marks 3 as placed
// or drops its record.
bool ImportDuplicateCheck::WaitsForEarlier(const ImportItem& item) const
{
    // Once every duplicate is imported, nothing depends on the earlier one's fate.
    if (item.hashes.contentHash.empty() || item.duplicateAnswered || m_policy == Policy::Import)
        return false;
    const auto [from, to] = m_seen.equal_range(item.hashes.contentHash);
    for (auto it = from; it != to; ++it)
        if (it->second.order != item.order && !it->second.placed)
            return true;
    return false;
}

void ImportDuplicateCheck::Settle(const ImportItem& item, bool placed)
{
    const auto [from, to] = m_seen.equal_range(item.hashes.contentHash);
    for (auto it = from; it != to; ++it) {
        if (it->second.order != item.order)
            continue;
        if (placed)
            it->second.placed = true;
        else
            m_seen.erase(it);
        return;
    }
}

bool ImportDuplicateCheck::Ask(const QString& text)
{
    // Yes imports this picture, No skips it; the "to All" answers hold for the rest of the run.
    // Cancel (and Escape or the close box) stops the import before this picture.
    QNPrompt::Request request;
    request.parent = m_owner;
    request.icon = QMessageBox::Question;
    request.caption = Label("UIDialogImportDuplicateTitle");
    request.text = text;
    request.buttons =
        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::No;
    switch (QNPrompt::Show(request)) {
    case QMessageBox::Cancel:
        m_cancelled = true;
        return false;
    case QMessageBox::YesToAll:
        // Check and WaitsForEarlier both read this policy, so later duplicates neither ask nor
        // wait.
        m_policy = Policy::Import;
        return true;
    case QMessageBox::Yes:
        return true;
    case QMessageBox::NoToAll:
        m_policy = Policy::Skip;
        return false;
    default:
        return false;
    }
}
