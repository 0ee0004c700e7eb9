#ifndef QN_TESTS_EDITOR_CANVASMOUSE_H
#define QN_TESTS_EDITOR_CANVASMOUSE_H

#include "editor/QNEditorCanvas.h"
#include "editor/QNImageEditor.h"
#include "model/values/Rectangle.h"

#include <QApplication>
#include <QMouseEvent>

namespace QNEditorTest {

// Draws the trim rectangle over the picture pixels with the mouse, as the user does on the
// canvas in its rectangle mode.
inline void DrawSelection(QNEditorCanvas& canvas, const Rectangle& pixels)
{
    const Rectangle w = canvas.BitmapToWindowRect(pixels);
    auto send = [&canvas](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), canvas.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas.viewport(), &event);
    };
    send(QEvent::MouseButtonPress, {w.GetX1(), w.GetY1()}, Qt::LeftButton);
    send(QEvent::MouseMove, {w.GetX2(), w.GetY2()}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {w.GetX2(), w.GetY2()}, Qt::NoButton);
}

// Trims the editor's picture to about fraction of its width and height around its middle, with
// the rectangle tool and the Trim command; false when a command was refused.
inline bool TrimAroundMiddle(QNImageEditor& editor, double fraction)
{
    QNEditorCanvas& canvas = *editor.Canvas();
    const int w = canvas.Bitmap().GetWidth();
    const int h = canvas.Bitmap().GetHeight();
    const int left = static_cast<int>(w * (1 - fraction) / 2);
    const int top = static_cast<int>(h * (1 - fraction) / 2);
    if (!editor.ExecuteCommand(QNImageEditor::CommandBorder))
        return false;
    DrawSelection(canvas, Rectangle(left, top, w - left, h - top));
    return editor.ExecuteCommand(QNImageEditor::CommandTrim);
}

} // namespace QNEditorTest

#endif
