#ifndef QN_UI_QNCOMMANDTARGET_H
#define QN_UI_QNCOMMANDTARGET_H

#include "commands/QNCommandMap.h"
#include "commands/QNCommandUI.h"

// A window that serves commands: the mode views and the main frame. The dispatcher asks the
// current view first, then the frame. Targets fill their map in their constructor; a window
// built later wires its command into the map of the target that opens it:
//     frame->FrameCommands().On(QNCommand::Settings, [frame] { ... });
class QNCommandTarget {
public:
    // Runs the command; true when this target handled it (routing stops).
    virtual bool OnCommand(int id) { return m_commands.Handle(id); }
    // Decides the command's state; true when this target serves it.
    virtual bool OnUpdateCommand(QNCommandUI& ui) { return m_commands.Update(ui); }

    QNCommandMap& Commands() { return m_commands; }
    const QNCommandMap& Commands() const { return m_commands; }

protected:
    QNCommandTarget() = default;
    QNCommandTarget(const QNCommandTarget&) = delete;
    QNCommandTarget& operator=(const QNCommandTarget&) = delete;
    virtual ~QNCommandTarget() = default;

    QNCommandMap m_commands;
};

#endif
