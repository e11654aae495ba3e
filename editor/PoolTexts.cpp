#include "PoolTexts.h"

#include "Zvcharset.h"
#include "platform/SharedText.h"

#include <QByteArrayView>

#include <algorithm>
#include <functional>

QString GameText(std::string_view bytes)
{
    return GameToUnicode(QByteArrayView(bytes.data(), qsizetype(bytes.size())), true);
}

std::vector<QString> PoolTexts(const std::vector<PoolValue> &values)
{
    std::vector<std::size_t> order;   // the values that name a string
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i])
            order.push_back(i);
    const auto before = [&values](std::size_t a, std::size_t b) {
        return std::less<const char *>()(values[a]->data(), values[b]->data());
    };
    // In pool order; a pool written by this editor names its strings in that order.
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::sort(order.begin(), order.end(), before);

    std::vector<QString> texts(values.size());
    // The string the last value began in, from its first named place on, and its text.
    std::string_view head;
    QString headText;
    bool tailsShared = false;       // whether each byte of the head gave one character (LF two)
    qsizetype at = 0;               // the last value's start in the head, in bytes and characters
    qsizetype atText = 0;
    for (const std::size_t i : order) {
        const std::string_view value = *values[i];
        if (value.data() + value.size() != head.data() + head.size()) {
            head = value;
            headText = GameText(value);
            const auto lineBreaks = qsizetype(std::count(value.begin(), value.end(), '\n'));
            tailsShared = headText.size() == qsizetype(value.size()) + lineBreaks;
            at = atText = 0;
            texts[i] = headText;
            continue;
        }
        if (!tailsShared) {
            texts[i] = GameText(value);
            continue;
        }
        const qsizetype start = value.data() - head.data();
        atText += start - at + qsizetype(std::count(head.begin() + at, head.begin() + start, '\n'));
        at = start;
        texts[i] = SharedTail(headText, atText);
    }
    return texts;
}
