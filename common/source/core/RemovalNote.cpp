/*
 * Deletes files on behalf of a transaction and tells the installed functions what is planned, done
 * or failed. The functions sit in atomic slots that may be empty, while failed removals gather in
 * a list under its own mutex until TakeFailures collects them.
 */
#include "core/RemovalNote.h"

#include "model/exceptions/DebugSink.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace QN {

namespace {
// A local static is built on the first call, so the slot can be used even from another file's
// static initialisation.
std::atomic<RemovalNote::NoteFunction>& NoteSlot()
{
    static std::atomic<RemovalNote::NoteFunction> note{nullptr};
    return note;
}

std::atomic<RemovalNote::SettledFunction>& SettledSlot()
{
    static std::atomic<RemovalNote::SettledFunction> settled{nullptr};
    return settled;
}

std::atomic<RemovalNote::FailedFunction>& FailedSlot()
{
    static std::atomic<RemovalNote::FailedFunction> failed{nullptr};
    return failed;
}

std::mutex& FailuresMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::pair<std::string, std::string>>& Failures()
{
    static std::vector<std::pair<std::string, std::string>> failures;
    return failures;
}
} // namespace

void RemovalNote::Install(NoteFunction note, SettledFunction settled, FailedFunction failed)
{
    NoteSlot().store(note);
    SettledSlot().store(settled);
    FailedSlot().store(failed);
}

void RemovalNote::Note(const std::string& file)
{
    // Loaded once into a local, so the function tested is the one called even if Install changes
    // the slot in between.
    if (const NoteFunction note = NoteSlot().load())
        note(file);
}

void RemovalNote::Settled()
{
    if (const SettledFunction settled = SettledSlot().load())
        settled();
}

void RemovalNote::Remove(const std::string& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Looks at a link itself, not its target, so a link whose target is missing still counts as
    // there and gets removed.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !(fs::is_regular_file(status) || fs::is_symlink(status)))
        return; // gone already
    // False without an error means that the file vanished after the check above, which is as good
    // as removed.
    if (fs::remove(file, ec) || !ec)
        return;
    DebugOutput("Removal: " + file + " stays: " + ec.message());
    if (const FailedFunction failed = FailedSlot().load())
        failed(file);
    // Taken only after the failed function has returned, so that function does not run under this
    // lock.
    std::lock_guard<std::mutex> lock(FailuresMutex());
    Failures().emplace_back(file, ec.message());
}

std::vector<std::pair<std::string, std::string>> RemovalNote::TakeFailures()
{
    std::lock_guard<std::mutex> lock(FailuresMutex());
    std::vector<std::pair<std::string, std::string>> taken;
    // The swap empties the shared list under the lock, so each failure is handed out once.
    taken.swap(Failures());
    return taken;
}

} // namespace QN
