#include "tray/WheelAccumulator.h"

int WheelAccumulator::Take(int delta, int linesPerNotch)
{
    if (delta == 0 || linesPerNotch <= 0)
        return 0;
    if ((delta > 0) != (m_remainder > 0) && m_remainder != 0)
        m_remainder = 0;
    // In 120ths of a line; a long-lived sum stays far from overflow because whole lines leave.
    m_remainder += delta * linesPerNotch;
    const int lines = m_remainder / 120;
    m_remainder -= lines * 120;
    return lines;
}
