#ifndef QN_TRAY_WHEELACCUMULATOR_H
#define QN_TRAY_WHEELACCUMULATOR_H

// Turns wheel deltas (eighths of a degree, 120 to a notch) into whole lines to scroll, keeping
// the remainder: high-resolution wheels and touchpads send many small deltas that each stand
// for less than a line. A turn of direction drops what was kept.
class WheelAccumulator {
public:
    // The lines to scroll for this delta: negative down (towards the end), positive up.
    int Take(int delta, int linesPerNotch);
    void Reset() { m_remainder = 0; }

private:
    int m_remainder = 0;
};

#endif
