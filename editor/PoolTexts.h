// The texts of the strings that records name in a string pool (a langpack's or a stock
// block's), each pool string converted once.
#pragma once

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// Game bytes as text: GameToUnicode up to the first NUL, LF becoming CR LF.
QString GameText(std::string_view bytes);

// What a record's offset names in a pool: the bytes from that place up to the end of its
// string (its NUL, or the end of the pool); nullopt when the place lies outside the pool.
using PoolValue = std::optional<std::string_view>;

// The texts of `values` in their order, converted with GameToUnicode (LF becomes CR LF);
// a value outside the pool gets the empty text. Each pool string is converted once: values
// that name it share one text, and values that begin inside it get tails of that text,
// which share its characters. So one long string that many records name, or name at many
// places, costs its own size once, not once per record.
std::vector<QString> PoolTexts(const std::vector<PoolValue> &values);
