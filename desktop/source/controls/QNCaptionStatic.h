#ifndef QN_UI_QNCAPTIONSTATIC_H
#define QN_UI_QNCAPTIONSTATIC_H

#include <QColor>
#include <QLabel>

// A label the program draws itself: its text in a settable colour, top left, no word wrap, on
// the button face, in the widget's current font. SetTextColor only stores the colour; the
// owner repaints (update()) when it wants the change seen.
class QNCaptionStatic : public QLabel {
    Q_OBJECT

public:
    explicit QNCaptionStatic(QWidget* parent = nullptr);
    explicit QNCaptionStatic(const QString& text, QWidget* parent = nullptr);

    void SetTextColor(const QColor& color) { m_textColor = color; }
    const QColor& GetTextColor() const { return m_textColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The caption-text colour of the style at construction.
    QColor m_textColor;
};

#endif
