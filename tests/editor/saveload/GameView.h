// What the game gets from a langpack file, through the module's own code: the scan's verdict
// on its header (the language it registers, or the message that refuses the file), and what
// a load of the file puts into the module's tables. Two files that give the same view serve
// the player alike.
#pragma once

#include "LangpackLoader.h"
#include "LangpackScan.h"
#include "LanguageTable.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace gameview {

// A text as the view shows it: short ones as they are (bytes outside ASCII as \xHH), long
// ones by their length and a hash, so that a view of many long strings stays small.
inline std::string Text(std::string_view bytes)
{
    if (bytes.size() > 64)
        return "<" + std::to_string(bytes.size()) + " bytes #" + std::to_string(std::hash<std::string_view>()(bytes)) +
               ">";
    std::string out;
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(static_cast<unsigned char>(c)));
            out += hex;
        }
    }
    return out;
}

inline std::string Line(char *const *list)
{
    std::string out = "[";
    for (char *const *p = list; *p; ++p)
        out += (p == list ? "" : "|") + Text(*p);
    return out + "]";
}

// What the module serves the game for an id after a load: "base" when the base language
// answers, "text" in quotes for a string, "[a|b]" for a list.
inline std::string Served(uint32_t id)
{
    const uint32_t number = id >> 8 & 0xFFFF;
    const char *text = nullptr;
    if (id >> 24 == 1) {
        text = LoadedResourceString(number);
    } else if (id >> 24 == 2 && number == 14) {
        char **list = (id & 0xFF) < Slot14SubListCount ? Slot14SubLists[id & 0xFF] : nullptr;
        return list ? Line(list) : "base";
    } else if (id >> 24 == 2 && number < SlotCount) {
        if ((number >= 5 && number <= 15) || (number >= 184 && number <= 192))
            return SlotOverrides[number] ? Line(static_cast<char **>(SlotOverrides[number])) : "base";
        text = static_cast<const char *>(SlotOverrides[number]);
    }
    return text ? '"' + Text(text) + '"' : "base";
}

// Everything that a load put into the tables, one entry after the other.
inline std::string Tables()
{
    std::string out;
    for (uint32_t r = 0; r <= 0xFFFF; ++r)
        if (LoadedResourceString(r))
            out += "r" + std::to_string(r) + "=" + Served(0x01000000 | r << 8) + " ";
    for (uint32_t slot = 0; slot < SlotCount; ++slot)
        if (SlotOverrides[slot])
            out += "s" + std::to_string(slot) + "=" + Served(0x02000000 | slot << 8) + " ";
    for (uint32_t k = 0; k < Slot14SubListCount; ++k)
        if (Slot14SubLists[k])
            out += "14." + std::to_string(k) + "=" + Line(Slot14SubLists[k]) + " ";
    return out;
}

// Loads the file into the module's tables, as a change to its language does.
inline void ModuleLoad(const QString &path)
{
    FreeLoadedStrings();
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    ASSERT_NE(file, nullptr);
    LoadLangpackStream(file);
    std::fclose(file);
}

// The scan of a game folder that holds one langpack: its messages are collected.
class OneFileScan final : public ScanPlatform {
public:
    OneFileScan(std::string gameFolder, std::string fileName)
        : exe_(std::move(gameFolder) + "/ZV.exe"), file_(std::move(fileName)) {}

    uint32_t ModuleFileName(char *buffer, uint32_t size) override
    {
        if (exe_.size() >= size)
            return size;
        std::memcpy(buffer, exe_.c_str(), exe_.size() + 1);
        return uint32_t(exe_.size());
    }
    void *FindFirst(const char *, char *name) override
    {
        std::strcpy(name, file_.c_str());
        return this;
    }
    bool FindNext(void *, char *) override { return false; }
    void FindClose(void *) override {}
    void ShowMessage(const char *text, const char *, uint32_t) override { messages += Text(text) + " "; }

    std::string messages;

private:
    std::string exe_;
    std::string file_;
};

// The header as the game takes it: "refused: <message>" or "id <n> base <n> name <text>".
inline std::string Registered(const QString &gameFolder, const QString &fileName)
{
    ResetLanguageTable();
    OneFileScan scan(QFile::encodeName(gameFolder).toStdString(), QFile::encodeName(fileName).toStdString());
    ScanLangpacks(scan);
    std::string out = scan.messages.empty() ? "" : "refused: " + scan.messages;
    for (uint32_t id = 0; id < LanguageTableSize; ++id) {
        const LanguageRecord *record = LanguageTable[id];
        if (record && record->path)
            out += "id " + std::to_string(id) + " base " + std::to_string(record->baseLanguage) + " name " +
                   Text(record->name);
    }
    ReleaseLangpackRecords();
    ResetLanguageTable();
    return out;
}

// The whole view of a langpack file, put as "pack.ZVlang" into the folder "Languages" of a
// game folder: its header as the scan takes it and, unless the scan refuses it, what a load
// serves.
inline std::string View(const QString &path, const QString &gameFolder)
{
    const QString fileName = QStringLiteral("pack.ZVlang");
    const QString inPlace = QDir(gameFolder).filePath(QStringLiteral("Languages/") + fileName);
    QDir(gameFolder).mkpath(QStringLiteral("Languages"));
    QFile::remove(inPlace);
    if (!QFile::copy(path, inPlace))
        return "<no file>";
    const std::string header = Registered(gameFolder, fileName);
    if (header.rfind("refused: ", 0) == 0)
        return header;
    ModuleLoad(inPlace);
    const std::string tables = Tables();
    FreeLoadedStrings();
    return header + " | " + tables;
}

} // namespace gameview
