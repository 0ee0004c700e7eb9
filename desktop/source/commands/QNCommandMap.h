#ifndef QN_UI_QNCOMMANDMAP_H
#define QN_UI_QNCOMMANDMAP_H

#include "commands/QNCommandUI.h"

#include <functional>
#include <map>
#include <vector>

// The commands one window serves: a handler and an optional update rule per id or id range.
// A served command without an update rule is enabled. An entry with only an update rule
// decides the command's state but leaves running it to the next target.
//     m_commands.On(QNCommand::Backup, [this] { OnBackup(); });
//     m_commands.OnRange(1401, 1416, [this](int id) { OnTrayCommand(id); },
//                        [this](QNCommandUI& ui) { ui.Enable(HasTray()); });
// Single ids are looked up before ranges; of two ranges the one added first wins. The commands
// that write to the catalogue are registered with OnWrite, so that the one check of the held
// writes stands here.
class QNCommandMap {
public:
    using Handler = std::function<void()>;
    using RangeHandler = std::function<void(int id)>;
    using Updater = std::function<void(QNCommandUI& ui)>;

    void On(int id, Handler handler, Updater updater = {});
    // A command that writes to the catalogue: whatever its rule says, disabled while the
    // catalogue's writes are held (QNWriteHold: the check after an unclean end runs, and the
    // status bar says so).
    void OnWrite(int id, Handler handler, Updater updater = {});
    void OnRange(int first, int last, RangeHandler handler, Updater updater = {});
    // An update rule alone (no handler).
    void OnUpdate(int id, Updater updater);
    // Drops the entry of a single id (ranges stay).
    void Remove(int id);

    // True when an entry covers the id.
    bool Serves(int id) const;
    // Runs the handler; false when no entry covers the id or the entry has no handler.
    bool Handle(int id) const;
    // Fills the state: enabled, then the update rule. False (state untouched) when no entry
    // covers the id.
    bool Update(QNCommandUI& ui) const;

private:
    struct Entry {
        RangeHandler handler;
        Updater updater;
        bool writes = false;
    };
    struct Range {
        int first;
        int last;
        Entry entry;
    };
    const Entry* Find(int id) const;

    std::map<int, Entry> m_single;
    std::vector<Range> m_ranges;
};

#endif
