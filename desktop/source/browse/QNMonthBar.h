#ifndef QN_UI_QNMONTHBAR_H
#define QN_UI_QNMONTHBAR_H

#include <QWidget>

// One month of a year in the date browse panel: a small square (dark grey when the month has
// pictures, light grey when not) and a bar whose length shows the month's number of pictures
// against the largest month count of all years (the scale). A marked bar is red, others navy.
// Month 13 stands for the pictures of the year whose month is not set. A click sends the
// bar's id (FirstId + month) to the panel.
class QNMonthBar : public QWidget {
    Q_OBJECT

public:
    // Control id of month m is FirstId + m - 1 (20628 to 20640).
    static constexpr int BaseId = 20627;
    static constexpr int FirstId = BaseId + 1;
    static constexpr int LastId = BaseId + 13;
    static constexpr int Height = 10;

    QNMonthBar(int year, int month, unsigned count, unsigned scale, QWidget* parent = nullptr);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    unsigned Count() const { return m_count; }
    unsigned Scale() const { return m_scale; }
    bool IsMarked() const { return m_marked; }
    // Stores the mark and repaints when it changed.
    void SetMarked(bool marked);

    // The length of the bar drawn right of the square for a bar of that width.
    int BarLength() const;

signals:
    void clicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_year;
    int m_month;
    unsigned m_count;
    unsigned m_scale;
    bool m_marked = false;
    bool m_pressed = false;
};

#endif
