#ifndef QN_UI_QNELIDEDLABEL_H
#define QN_UI_QNELIDEDLABEL_H

#include <QLabel>
#include <QString>

// A one-line label for status texts: shows its whole text where there is room, else the text
// cut at the right with an ellipsis and the whole text as its tool tip. It asks for the whole
// text's width but needs only a few characters, so a long text never widens its window.
// QLabel::text() is the text shown; FullText() the whole one.
class QNElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit QNElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return m_full; }
    bool IsElided() const { return QLabel::text() != m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Elide();

    QString m_full;
};

#endif
