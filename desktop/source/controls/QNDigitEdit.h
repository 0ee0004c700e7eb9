#ifndef QN_UI_QNDIGITEDIT_H
#define QN_UI_QNDIGITEDIT_H

#include <QLineEdit>
#include <QString>

class QNDateTimeCtrl;

// One part of a QNDateTimeCtrl: a field that takes digits only (no paste, cut, drop or context
// menu), tells its owner when the user changed its text since it got the focus, and is painted
// light red while it carries the invalid mark.
//
// Its modified flag is set by every change of the text, the program's own included, and
// cleared only by ClearModified (the owner's ClearModified, or Create).
class QNDigitEdit : public QLineEdit {
    Q_OBJECT

public:
    // Field indexes: which part of a date or time the field holds.
    enum FieldIndex { Day = 0, Month = 1, Year = 2, Second = 3, Minute = 4, Hour = 5, NoField = 6 };

    // The background of a field with the invalid mark: RGB(255, 128, 128).
    static const QColor InvalidColour;

    explicit QNDigitEdit(QWidget* parent = nullptr);
    ~QNDigitEdit() override;

    // Places the field in its owner at rect, gives it its id (objectName "id<id>") and field
    // index, clears its modified flag and its invalid mark. False when it was created already.
    bool Create(const QRect& rect, QNDateTimeCtrl* owner, int id, int fieldIndex);

    int FieldIndexOf() const { return m_fieldIndex; }
    int Id() const { return m_id; }

    bool IsInvalid() const { return m_invalid; }
    // valid true clears the invalid mark, false sets it; the field is repainted.
    void SetValid(bool valid);

    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ApplyColour();
    void NotifyIfChanged();

    QNDateTimeCtrl* m_owner = nullptr;
    const QString m_allowedChars = QStringLiteral("0123456789");
    QString m_textAtFocus;
    int m_fieldIndex = NoField;
    int m_id = 0;
    bool m_invalid = false;
    bool m_modified = false;
};

#endif
