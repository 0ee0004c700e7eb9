#ifndef QN_UI_QNCOMMANDUI_H
#define QN_UI_QNCOMMANDUI_H

// The state of one command as its update rule decides it: enabled, check mark, radio mark.
// The dispatcher hands one to the update rules of the current view and the frame; a command
// that nobody serves stays disabled.
//     m_commands.On(QNCommand::Template, [this] { ToggleTemplate(); },
//                   [this](QNCommandUI& ui) { ui.SetCheck(TemplateVisible()); });
class QNCommandUI {
public:
    explicit QNCommandUI(int id) : m_id(id) {}

    int GetId() const { return m_id; }

    void Enable(bool on = true) { m_enabled = on; }
    // A check mark (SetCheck) or a radio mark (SetRadio); the last call decides.
    void SetCheck(bool on = true)
    {
        m_checkSet = true;
        m_checked = on;
        m_radio = false;
    }
    void SetRadio(bool on = true)
    {
        m_checkSet = true;
        m_checked = on;
        m_radio = true;
    }

    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    bool IsRadio() const { return m_radio; }
    // True when an update rule set a mark (or cleared it).
    bool IsCheckSet() const { return m_checkSet; }
    // True when some target serves the command (set by the dispatcher).
    bool IsServed() const { return m_served; }
    void SetServed(bool on) { m_served = on; }
    // True when the command is off because it writes and the catalogue's writes are held
    // (its action then says why).
    bool IsHeldForWrites() const { return m_heldForWrites; }
    void SetHeldForWrites(bool on) { m_heldForWrites = on; }

private:
    int m_id;
    bool m_enabled = false;
    bool m_checked = false;
    bool m_radio = false;
    bool m_checkSet = false;
    bool m_served = false;
    bool m_heldForWrites = false;
};

#endif
