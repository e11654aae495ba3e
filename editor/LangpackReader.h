// Langpack reader: turns the bytes of a .ZVlang file into its header fields and its
// records, without touching the document tree. The main window lays the result over
// its tree; the parser on its own is what the fuzz target exercises.
//
// The parser trusts nothing in the file. It never reads outside the buffer it is given,
// and its walk over the record index consumes at least four bytes per step, so it always
// ends. What it does with a damaged file, each kind of damage counted in `damage`:
//
//  - fewer than 60 bytes, or a magic other than "ZVLA" + 0x0000474E (bytes 4..7 exactly
//    'N', 'G', 0, 0): not recognised. `recognised` is false, nothing else is filled in;
//    the caller refuses the file with "Unknown file structure." as for any bad magic.
//  - a language id above 254: passed on as found (the game refuses such a langpack).
//  - the 32-byte name field without a 0 byte: the name is all 32 bytes of the field.
//  - poolOffset inside the header (below 60) or beyond the end of the file: the game loads
//    nothing from such a file, so the pool holds no strings and no record is kept, not
//    even a group without values. The index is still walked for the damage counts.
//  - a value whose string would start outside the pool (poolOffset + value at or past the
//    end of the file): the value names no string (an empty optional).
//  - a string whose 0 byte is missing: the string runs to the end of the file.
//  - a single record whose value is the EndMarker, or names no string: the game uses the
//    base language's string (or list, at a list slot), so the record is left out of the
//    result and its node stays as the stock strings made it (unchecked). The same goes
//    for a group none of whose values (it has at least one) names a string. A group with
//    some values that name no string keeps them in their places, so that its lines stay
//    where they are on screen; the game leaves such lines out, and so does a save, which
//    writes only the lines that were checked.
//  - the index reaches the end of the file before its EndMarker (also inside a record or
//    inside a group's list of values): the walk stops; the result holds every record
//    that was complete. A record cut off part-way is left out, as the game leaves it out.
//  - any other kind than 0 is a group (kind 0 is a single), as the module reads it too; the
//    kind is kept as found, and a kind other than 0 or 1 is counted.
//  - the same id twice: read as the game reads it, and counted. The records of an id that
//    the game files into a list become one group with the lines of each record in file
//    order; of any other id the later record takes the place of the earlier one, unless it
//    is a group without values (the game keeps the earlier string then).
//  - ids that differ but that the game files under one string or list (the sub-index
//    outside slot 14, see GameEntryOf): passed on as separate records, and counted.
//  - a base language above 8, a list that gets more than 255 lines from the records the
//    game files into it, a slot-14 id with a sub-index above 14: passed on, and counted.
//  - a group without values: passed on as found, and not counted as damage (the game
//    makes it an empty list in place of the base language's).
//  - ids in any order, values that begin inside a string, a pool that overlaps the index:
//    passed on as found, and not counted as damage.
//
// Strings are returned as views into the caller's buffer (game bytes, not converted),
// so the buffer has to outlive the result. No string is copied, which keeps a hostile
// index that points many values at one long string cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct LangpackHeaderView {
    std::string_view name;    // game bytes before the first 0 byte of the name field
    uint32_t languageId = 0;
    uint32_t baseLanguage = 0;
    uint32_t poolOffset = 0;
};

// A value of a record: the string it names, or none when it names no string of the pool.
using LangpackValueView = std::optional<std::string_view>;

struct LangpackRecordView {
    uint32_t id = 0;
    uint32_t kind = 0;  // as stored; 0 is a single, anything else a group
    // A single has exactly one value, naming a string; a group none or more, and at least
    // one of them names a string when it has any.
    std::vector<LangpackValueView> values;

    bool isSingle() const { return kind == 0; }
};

// What a recognised file breaks of the format, kind by kind; all zero for a sound file.
struct LangpackDamage {
    std::size_t valuesOutside = 0;        // values that name no string of the pool
    std::size_t valuesUnterminated = 0;   // values whose string has no 0 byte before the end
    std::size_t singlesWithEndMarker = 0; // single records whose value is the EndMarker
    bool indexCut = false;                // the index ran off the end of the file
    std::size_t recordsBeforeCut = 0;     // with indexCut: the complete records read
    bool languageIdOutOfRange = false;    // the language id lies above 254
    bool nameUnterminated = false;        // the name field holds no 0 byte
    bool poolInHeader = false;            // poolOffset lies inside the 60-byte header
    bool poolPastEnd = false;             // poolOffset lies beyond the end of the file
    bool baseLanguageOutOfRange = false;  // the base language lies above 8
    std::size_t kindsOther = 0;           // records of a kind other than 0 or 1
    std::size_t repeatedIds = 0;          // records kept whose id an earlier kept record has
    std::size_t sharedEntries = 0;        // records kept that the game files with another id's
    std::size_t listsOverfull = 0;        // lists of the game that get more than 255 lines
    std::size_t subListsOutOfRange = 0;   // records kept at slot 14 with a sub-index above 14

    // The pool lies inside the header or past the end: no string, no record is taken.
    bool poolOutOfPlace() const { return poolInHeader || poolPastEnd; }

    bool any() const
    {
        return valuesOutside || valuesUnterminated || singlesWithEndMarker || indexCut || languageIdOutOfRange ||
               nameUnterminated || poolInHeader || poolPastEnd || baseLanguageOutOfRange || kindsOther ||
               repeatedIds || sharedEntries || listsOverfull || subListsOutOfRange;
    }
};

struct LangpackContent {
    bool recognised = false;  // false: too short or wrong magic ("Unknown file structure.")
    LangpackHeaderView header;
    std::vector<LangpackRecordView> records;  // in file order, each id once
    LangpackDamage damage;
};

// Parses `size` bytes at `data`. Never throws; never reads outside [data, data + size).
LangpackContent ParseLangpack(const char *data, std::size_t size);
