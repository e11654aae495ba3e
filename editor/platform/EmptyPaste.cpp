#include "platform/EmptyPaste.h"

#include "platform/TextFields.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

bool HoldsText(const QMimeData *data)
{
    return data && data->hasText() && !data->text().isEmpty();
}

bool ClipboardHoldsText(QClipboard::Mode mode)
{
    return HoldsText(QGuiApplication::clipboard()->mimeData(mode));
}

bool IsPasteKey(const QKeySequence &key)
{
    return !key.isEmpty() && QKeySequence::keyBindings(QKeySequence::Paste).contains(key);
}

// The Paste entry of a text field's context menu, told by what it does: Qt shows beside
// each entry the key that does the same (after a tab in its text), and Paste's is a key of
// QKeySequence::Paste. That holds for the menus of line edits and spin fields, whose
// entries have no names, and of multi-line edits alike; a multi-line edit's entry is also
// named after its action ("edit-paste"), which still tells it where no key is shown.
bool IsPasteEntry(const QAction *action)
{
    if (action->objectName() == QLatin1String("edit-paste") || IsPasteKey(action->shortcut()))
        return true;
    const QString shownKey = action->text().section(QLatin1Char('\t'), 1);
    return IsPasteKey(QKeySequence::fromString(shownKey, QKeySequence::NativeText));
}

// A text field's context menu: its Paste entry goes dark when there is nothing to paste.
void DisablePasteEntry(QObject *receiver)
{
    auto *menu = qobject_cast<QMenu *>(receiver);
    if (!menu || !TextFieldOf(menu->parentWidget()) || ClipboardHoldsText(QClipboard::Clipboard))
        return;
    for (QAction *action : menu->actions())
        if (action->isEnabled() && IsPasteEntry(action))
            action->setEnabled(false);
}

} // namespace

bool RefuseEmptyPaste(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        DisablePasteEntry(receiver);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->matches(QKeySequence::Paste) || !IsTextField(receiver)
            || ClipboardHoldsText(QClipboard::Clipboard))
            return false;
        event->accept();   // the paste is done: nothing was there
        return true;
    }
    case QEvent::MouseButtonRelease: {
        DisablePasteEntry(receiver);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::MiddleButton || !TextFieldOf(receiver)
            || !QGuiApplication::clipboard()->supportsSelection() || ClipboardHoldsText(QClipboard::Selection))
            return false;
        event->accept();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (!TextFieldOf(receiver) || HoldsText(static_cast<QDropEvent *>(event)->mimeData()))
            return false;
        event->ignore();   // refused: the drag shows that it cannot drop here
        return true;
    default:
        return false;
    }
}
