#include "platform/Memo.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>

namespace {

// The text last shown by SetMemoText and the plain text the memo made of it.
const char kShownText[] = "glossmithShownText";
const char kShownPlain[] = "glossmithShownPlain";
// Set while the memo shows only the start of a text and was made read-only for that.
const char kMadeReadOnly[] = "glossmithMadeReadOnly";

// How much of `text` a memo shows: all of it, or the start of it that ends before its
// kMemoShownLength-th character or its kMemoShownLines-th line break (as the memo breaks
// lines), whichever comes first. Neither a CR LF nor a character of two code units is cut
// in two.
qsizetype ShownLength(const QString &text)
{
    const qsizetype last = std::min(text.size(), kMemoShownLength);
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < last; ++i) {
        const char16_t c = text[i].unicode();
        const bool lineBreak = c == u'\n' || (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) ||
                               c == QChar::ParagraphSeparator;
        if (lineBreak && ++breaks == kMemoShownLines)
            return i > 0 && c == u'\n' && text[i - 1] == u'\r' ? i - 1 : i;
    }
    if (last == text.size())
        return last;
    const qsizetype shown = last;
    if ((text[shown - 1] == u'\r' && text[shown] == u'\n') || text[shown - 1].isHighSurrogate())
        return shown - 1;
    return shown;
}

QString WithCrLf(QString plain)
{
    return plain.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace

QString EditPlainText(const QPlainTextEdit *edit)
{
    // The document's own characters: its plain-text form would turn every non-breaking
    // space into a blank. Only the separators between its lines become LF.
    QString text = edit->document()->toRawText();
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1)
            c = QLatin1Char('\n');
    }
    return text;
}

QString MemoText(const QPlainTextEdit *memo)
{
    const QString plain = EditPlainText(memo);
    const QVariant shown = memo->property(kShownText);
    if (shown.isValid() && memo->property(kShownPlain).toString() == plain)
        return shown.toString();
    return WithCrLf(plain);
}

void SetMemoText(QPlainTextEdit *memo, const QString &text)
{
    if (memo->property(kMadeReadOnly).toBool()) {
        memo->setReadOnly(false);
        memo->setProperty(kMadeReadOnly, false);
    }
    const qsizetype shown = ShownLength(text);
    if (shown == text.size()) {
        memo->setToolTip(QString());
        memo->setPlainText(text);
    } else {
        if (!memo->isReadOnly()) {
            memo->setReadOnly(true);
            memo->setProperty(kMadeReadOnly, true);
        }
        memo->setToolTip(QStringLiteral("The text has %L1 characters: only its first %L2 are shown, "
                                        "and it cannot be changed here.")
                             .arg(text.size())
                             .arg(shown));
        memo->setPlainText(text.first(shown));
    }
    memo->setProperty(kShownText, text);
    memo->setProperty(kShownPlain, EditPlainText(memo));
}

TMemoEvents::TMemoEvents(QPlainTextEdit *memo) : QObject(memo), FMemo(memo)
{
    memo->installEventFilter(this);
}

bool TMemoEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FMemo)
        return false;
    if (event->type() == QEvent::KeyPress && OnKeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QChar typed;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            typed = (key->modifiers() & Qt::ControlModifier) ? QChar(10) : QChar(13);
        else if (key->text().size() == 1)
            typed = key->text().at(0);
        else
            return false;
        OnKeyPress(FMemo, typed);
        return typed.isNull();
    }
    if (event->type() == QEvent::FocusOut && OnExit) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            OnExit(FMemo);
    }
    return false;
}
