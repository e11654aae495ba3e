// What hostile input costs the stock-table builder and the editor's reading of a
// "Langdef.df": each case writes its input, runs the real program on it in a child process
// and reports the wall time and the child's peak memory (peak_MB), with its exit code.
//
//   makedef on copies of the game double ZV.exe, changed in one way each:
//     LongLists/N         every list slot of every language returns one list of N items,
//                         all naming one string of 200 bytes
//     OverlappingSections/K  K further section headers that map the game's data section
//                         (3 MB) over itself again (a file holds 65,535 sections at most)
//     WideResources/E     a string-table resource directory of E entries (names 1 to 4096
//                         over and over), each with a table of its own
//   glossmith started offscreen with a "Langdef.df" beside it, until its window shows:
//     OneStringGroup/N    one language whose one group has N lines, all naming one string
//                         of 50,000 bytes
//     SharedBlockSwitch/N two languages sharing one block of N singles that all name one
//                         string of 50,000 bytes; the program opens a langpack on the
//                         second language, so the block is read for both
//
// Each child gets an address-space limit (GLOSSMITH_BENCH_LIMIT_MB, 4096 by default) and a
// time limit (GLOSSMITH_BENCH_TIMEOUT_S, 300 by default); a child that passes either is
// reported as an error with what it reached.
#include "../tests/editor/core/LangdefBuilder.h"
#include "Langdef.h"
#include "LangpackFormat.h"
#include "LangpackWriter.h"
#include "Makedef_3_6_31_0.h"
#include "platform/LittleEndian.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// ---- the child process ----

struct ChildRun {
    double seconds = 0;
    double peakMb = 0;
    int exitCode = -1;  // -1: ended by a signal
    int signal = 0;
    bool timedOut = false;
};

long EnvironmentNumber(const char *name, long fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs `argv` with `environment` added, its output thrown away, and waits for it.
ChildRun Run(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
{
    const rlim_t limit = rlim_t(EnvironmentNumber("GLOSSMITH_BENCH_LIMIT_MB", 4096)) << 20;
    const double timeout = double(EnvironmentNumber("GLOSSMITH_BENCH_TIMEOUT_S", 300));
    ChildRun run;
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit as{limit, limit};
        setrlimit(RLIMIT_AS, &as);
        for (const std::string &e : environment)
            putenv(const_cast<char *>(e.c_str()));
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (!run.timedOut && Now() - start > timeout) {
            run.timedOut = true;
            kill(pid, SIGKILL);
        }
        usleep(2000);
    }
    run.seconds = Now() - start;
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else
        run.signal = WTERMSIG(status);
    return run;
}

void Report(benchmark::State &state, const ChildRun &run)
{
    state.SetIterationTime(run.seconds);
    state.counters["peak_MB"] = run.peakMb;
    state.counters["exit_code"] = run.exitCode;
    if (run.timedOut)
        state.SkipWithError("passed the time limit");
    else if (run.signal != 0)
        state.SkipWithError(("ended by signal " + std::to_string(run.signal)).c_str());
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---- changed copies of the game double ----

uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

struct SectionHeader {
    uint32_t virtualSize = 0;
    uint32_t rva = 0;
    uint32_t rawSize = 0;
    uint32_t rawPointer = 0;
};

// A PE32 file that takes further sections: their headers go behind the file's own, whose
// section data moves down to make room.
class GameFile {
public:
    explicit GameFile(QByteArray file) : file_(std::move(file))
    {
        const uint32_t pe = LoadU32(file_.constData() + 0x3C);
        coff_ = pe + 4;
        opt_ = coff_ + 20;
        table_ = opt_ + LoadU16(file_.constData() + coff_ + 16);
    }

    uint32_t SectionCount() const { return LoadU16(file_.constData() + coff_ + 2); }
    uint32_t ImageSize() const { return LoadU32(file_.constData() + opt_ + 56); }

    SectionHeader Section(uint32_t index) const
    {
        const char *at = file_.constData() + table_ + 40 * index;
        return {LoadU32(at + 8), LoadU32(at + 12), LoadU32(at + 16), LoadU32(at + 20)};
    }

    // Overwrites the u32 at game address `address` (inside a section's file data).
    void PutAt(uint32_t address, uint32_t value)
    {
        const uint32_t rva = address - GameImageBase;
        for (uint32_t s = 0; s < SectionCount(); ++s) {
            const SectionHeader h = Section(s);
            if (rva >= h.rva && rva - h.rva < h.rawSize) {
                PutU32(file_, qsizetype(h.rawPointer) + (rva - h.rva), value);
                return;
            }
        }
        std::abort();
    }

    void SetResourceDirectory(uint32_t rva, uint32_t size)
    {
        PutU32(file_, opt_ + 96 + 16, rva);
        PutU32(file_, opt_ + 96 + 20, size);
    }

    // The game address where the section that AddData adds next begins.
    uint32_t NextAddress() const { return GameImageBase + AlignUp(ImageSize(), 0x1000); }

    // One section holding `data` at NextAddress, its bytes at the end of the file.
    void AddData(const QByteArray &data)
    {
        MakeRoom(1);
        const SectionHeader h{uint32_t(data.size()), NextAddress() - GameImageBase, uint32_t(data.size()),
                              uint32_t(file_.size())};
        file_.append(data);
        Pad();
        AppendHeader(h);
    }

    // `copies` further headers of section `index`: the same bytes mapped again at the same
    // addresses.
    void CopySection(uint32_t index, uint32_t copies)
    {
        MakeRoom(copies);
        const SectionHeader h = Section(index);
        for (uint32_t c = 0; c < copies; ++c)
            AppendHeader(h);
    }

    const QByteArray &Bytes() const { return file_; }

private:
    uint32_t FileAlignment() const { return LoadU32(file_.constData() + opt_ + 36); }

    void Pad() { file_.append(QByteArray(AlignUp(uint32_t(file_.size()), FileAlignment()) - file_.size(), '\0')); }

    // Room for `more` headers behind the section table: the section data moves down.
    void MakeRoom(uint32_t more)
    {
        const uint32_t count = SectionCount();
        const uint32_t oldHeaders = LoadU32(file_.constData() + opt_ + 60);
        const uint32_t newHeaders = AlignUp(table_ + 40 * (count + more), FileAlignment());
        if (newHeaders <= oldHeaders)
            return;
        QByteArray out = file_.left(table_ + 40 * count);
        for (uint32_t s = 0; s < count; ++s)
            if (const uint32_t raw = LoadU32(out.constData() + table_ + 40 * s + 20); raw != 0)
                PutU32(out, table_ + 40 * s + 20, raw + (newHeaders - oldHeaders));
        out.append(QByteArray(newHeaders - out.size(), '\0'));
        out.append(file_.mid(oldHeaders));
        PutU32(out, opt_ + 60, newHeaders);
        file_ = out;
    }

    void AppendHeader(const SectionHeader &h)
    {
        const uint32_t count = SectionCount();
        const qsizetype at = table_ + 40 * count;
        file_.replace(at, 8, ".bench\0\0", 8);
        PutU32(file_, at + 8, h.virtualSize);
        PutU32(file_, at + 12, h.rva);
        PutU32(file_, at + 16, h.rawSize);
        PutU32(file_, at + 20, h.rawPointer);
        PutU32(file_, at + 36, 0xC0000040);
        PutU16(file_, coff_ + 2, uint16_t(count + 1));
        PutU32(file_, opt_ + 56, std::max(ImageSize(), AlignUp(h.rva + h.virtualSize, 0x1000)));
    }

    QByteArray file_;
    uint32_t coff_ = 0;
    uint32_t opt_ = 0;
    uint32_t table_ = 0;
};

QByteArray GameDouble()
{
    QFile file(QStringLiteral(ZV_EXE_PATH));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray LongLists(uint32_t items)
{
    GameFile game(GameDouble());
    const uint32_t base = game.NextAddress();
    QByteArray data(200, 'x');
    data.append(QByteArray(4, '\0'));
    const uint32_t list = base + uint32_t(data.size());
    for (uint32_t i = 0; i < items; ++i)
        AppendU32(data, base);
    AppendU32(data, 0);
    const uint32_t method = base + uint32_t(data.size());
    data.append(char(0xB8));  // mov eax, list; ret
    AppendU32(data, list);
    data.append(char(0xC3));
    game.AddData(data);
    for (const MakeDefsLanguage &language : MakeDefsLanguages)
        for (uint32_t n = 0; n <= kLastStringSlot; ++n)
            if (InListSlots(n) && n != Slot14)
                game.PutAt(language.methodTable + 4 * n, method);
    return game.Bytes();
}

QByteArray OverlappingSections(uint32_t copies)
{
    GameFile game(GameDouble());
    game.CopySection(1, copies);
    return game.Bytes();
}

QByteArray WideResources(uint32_t entries)
{
    GameFile game(GameDouble());
    const uint32_t rva = game.NextAddress() - GameImageBase;
    // root (1 entry) -> type 6 (`entries` entries) -> a name table each (English) -> a data
    // entry each -> one block of 16 strings that they all name
    const uint32_t typeTable = 16 + 8;
    const uint32_t nameTables = typeTable + 16 + 8 * entries;
    const uint32_t dataEntries = nameTables + (16 + 8) * entries;
    const uint32_t blockAt = dataEntries + 16 * entries;
    QByteArray data(blockAt, '\0');
    PutU16(data, 14, 1);
    PutU32(data, 16, PeResourceTypeString);
    PutU32(data, 20, 0x80000000u | typeTable);
    PutU16(data, typeTable + 12, uint16_t(entries / 2));
    PutU16(data, typeTable + 14, uint16_t(entries - entries / 2));
    for (int i = 0; i < 16; ++i) {
        const QByteArray text = "string " + QByteArray::number(i);
        const qsizetype at = data.size();
        data.resize(at + 2);
        PutU16(data, at, uint16_t(text.size()));
        for (char c : text) {
            data.append(c);
            data.append('\0');
        }
    }
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t entry = typeTable + 16 + 8 * e;
        const uint32_t nameTable = nameTables + 24 * e;
        const uint32_t dataEntry = dataEntries + 16 * e;
        PutU32(data, entry, 1 + e % 4096);
        PutU32(data, entry + 4, 0x80000000u | nameTable);
        PutU16(data, nameTable + 14, 1);
        PutU32(data, nameTable + 16, MakeDefsLanguages[1].languageCode);
        PutU32(data, nameTable + 20, dataEntry);
        PutU32(data, dataEntry, rva + blockAt);
        PutU32(data, dataEntry + 4, uint32_t(data.size()) - blockAt);
    }
    game.AddData(data);
    game.SetResourceDirectory(rva, uint32_t(data.size()));
    return game.Bytes();
}

void RunMakedef(benchmark::State &state, const QByteArray &game)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("ZV.exe"));
    const QString output = folder.filePath(QStringLiteral("Langdef.df"));
    if (game.isEmpty() || !WriteFile(input, game)) {
        state.SkipWithError("cannot write the game file");
        return;
    }
    for (auto _ : state) {
        QFile::remove(output);
        Report(state, Run({MAKEDEF_PROGRAM, input.toStdString(), output.toStdString()}, {}));
    }
    state.counters["input_MB"] = double(game.size()) / (1 << 20);
    state.counters["table_MB"] = double(QFileInfo(output).size()) / (1 << 20);
}

void BM_LongLists(benchmark::State &state) { RunMakedef(state, LongLists(uint32_t(state.range(0)))); }
BENCHMARK(BM_LongLists)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_OverlappingSections(benchmark::State &state)
{
    RunMakedef(state, OverlappingSections(uint32_t(state.range(0))));
}
BENCHMARK(BM_OverlappingSections)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(65524)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_WideResources(benchmark::State &state) { RunMakedef(state, WideResources(uint32_t(state.range(0)))); }
BENCHMARK(BM_WideResources)->Arg(8192)->Arg(32768)->Arg(131070)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- hostile stock tables ----

QByteArray LongString(int size)
{
    QByteArray text;
    while (text.size() < size)
        text.append("A stock string of the game, repeated.\n");
    text.truncate(size);
    return text;
}

// A table of `languages` entries that all view one block of `records` records: groups of
// `lines` lines, or singles when `lines` is 0; every offset names one string of 50,000
// bytes.
QByteArray SharedStringTable(int languages, int records, int lines)
{
    std::vector<LangdefBuilder::PoolRecord> named;
    for (int r = 0; r < records; ++r)
        named.push_back({MakeSlotStringId(uint32_t(r)), lines == 0 ? KindSingle : KindGroup,
                         std::vector<uint32_t>(std::size_t(std::max(lines, 1)), 0)});
    const QByteArray block = LangdefBuilder::PoolBlock(named, LongString(50000) + '\0');
    LangdefBuilder table;
    table.AddLanguage(0, QStringLiteral("A"), true).RawBlock(block);
    for (int l = 1; l < languages; ++l) {
        table.AddLanguage(uint16_t(l), QString(QChar(u'A' + l))).RawBlock(QByteArray());
        table.Last().blockOffset = uint32_t(kLangdefEntriesOffset + kLangdefEntrySize * (languages + 1));
        table.Last().blockSize = uint32_t(block.size());
    }
    return table.Build();
}

// A langpack without records on base language `base`.
QByteArray EmptyLangpack(uint32_t base)
{
    LangpackSaveHeader header;
    header.languageId = 60;
    header.baseLanguage = base;
    header.name = QStringLiteral("Test");
    return BuildLangpack(header, {}).bytes;
}

// The editor in a folder of its own with `table` as its "Langdef.df", started offscreen
// until its window shows (with `langpack` as its argument when there is one).
void RunEditor(benchmark::State &state, const QByteArray &table, const QByteArray &langpack = QByteArray())
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("glossmith"));
    if (!QFile::copy(QStringLiteral(GLOSSMITH_PROGRAM), program)
        || !WriteFile(folder.filePath(QLatin1String(kLangdefFileName)), table)) {
        state.SkipWithError("cannot set up the program folder");
        return;
    }
    std::vector<std::string> argv{program.toStdString()};
    if (!langpack.isEmpty()) {
        const QString path = folder.filePath(QStringLiteral("test.ZVlang"));
        WriteFile(path, langpack);
        argv.push_back(path.toStdString());
    }
    for (auto _ : state)
        Report(state, Run(argv, {"QT_QPA_PLATFORM=offscreen", "GLOSSMITH_QUIT_AFTER_SHOW=1"}));
    state.counters["table_KB"] = double(table.size()) / 1024;
}

void BM_OneStringGroup(benchmark::State &state)
{
    RunEditor(state, SharedStringTable(1, 1, int(state.range(0))));
}
BENCHMARK(BM_OneStringGroup)->Arg(0)->Arg(1250)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_SharedBlockSwitch(benchmark::State &state)
{
    RunEditor(state, SharedStringTable(2, int(state.range(0)), 0), EmptyLangpack(1));
}
BENCHMARK(BM_SharedBlockSwitch)->Arg(400)->Arg(1600)->Arg(6600)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
