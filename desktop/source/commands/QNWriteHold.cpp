/*
 * Holds one process-wide state saying whether catalogue writes are off, with the start time and an
 * optional reason. SetHeld switches it and announces the change, and the tips and refusal messages
 * are built from the same state. A holder's own reason must be set after SetHeld(true), which
 * clears the old one.
 */
#include "commands/QNWriteHold.h"

#include "text/LabelFormatter.h"
#include "system/QNPrompt.h"
#include "xml/XercesLabelFile.h"

QNWriteHold& QNWriteHold::Instance()
{
    static QNWriteHold* hold = new QNWriteHold; // lives as long as the process
    return *hold;
}

bool QNWriteHold::IsHeld() { return Instance().m_held; }

void QNWriteHold::SetHeld(bool held)
{
    QNWriteHold& hold = Instance();
    // A repeated call keeps the running clock and the reason, and emits nothing.
    if (hold.m_held == held)
        return;
    hold.m_held = held;
    hold.m_reason.clear();
    if (held)
        hold.m_since.start();
    else
        hold.m_since.invalidate();
    // Emitted last, so slots that ask IsHeld or HeldSeconds see the new state.
    emit hold.Changed(held);
}

int QNWriteHold::HeldSeconds()
{
    const QNWriteHold& hold = Instance();
    // Whole seconds, rounded down: 1999 ms gives 1.
    return hold.m_held && hold.m_since.isValid() ? static_cast<int>(hold.m_since.elapsed() / 1000) : 0;
}

bool QNWriteHold::RefuseIfHeld(QWidget* parent)
{
    if (!IsHeld())
        return false;
    // What holds the writes when it is not the check (the look at the repository, a check
    // that could not be made).
    const QString reason = Instance().m_reason;
    QString text;
    // A label lookup or formatting that throws must not stop the refusal, so a built-in text takes
    // its place.
    try {
        text = reason.isEmpty()
                   ? LabelFormatter::Format(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogWritesHeld")),
                                            {QString::number(HeldSeconds())})
                   : LabelFormatter::Format(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogWritesHeldFor")),
                                            {reason});
    } catch (...) {
        text = reason.isEmpty() ? QStringLiteral("The catalogue is being checked; changes can be made when the check ends.")
                                : reason + QStringLiteral(" Nothing was changed.");
    }
    QNPrompt::Information(parent, text);
    return true;
}

QString QNWriteHold::Reason()
{
    const QNWriteHold& hold = Instance();
    if (!hold.m_held)
        return {};
    // An empty reason stands for the running check, whose text follows.
    if (!hold.m_reason.isEmpty())
        return hold.m_reason;
    try {
        return LabelText(XercesLabelFile::Instance().GetLabel("UIStatusCheckingCatalogue"));
    } catch (...) {
        return QStringLiteral("Checking the catalogue for damage... Changes can be made once the check has passed.");
    }
}

void QNWriteHold::SetReason(const QString& reason) { Instance().m_reason = reason; }
