#include "core/RemovalNote.h"

#include <atomic>

namespace QN {

namespace {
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
} // namespace

void RemovalNote::Install(NoteFunction note, SettledFunction settled)
{
    NoteSlot().store(note);
    SettledSlot().store(settled);
}

void RemovalNote::Note(const std::string& file)
{
    if (const NoteFunction note = NoteSlot().load())
        note(file);
}

void RemovalNote::Settled()
{
    if (const SettledFunction settled = SettledSlot().load())
        settled();
}

} // namespace QN
