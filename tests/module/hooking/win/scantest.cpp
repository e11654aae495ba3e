// What the hooking library looks at before it writes a patch, under Wine: the code after the
// patch as far as the scan goes (its bound of 4096 bytes, the end of the readable bytes, a
// branch back from far down, another hook's jump in the way) and the callees of the calls it
// relocates.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hooking/HookCode.h"
#include "hooktest.h"

extern "C" {
int __fastcall loop_with_place(int n) __asm__("hk_loop_with_place");
extern unsigned char loop_place[] __asm__("hk_loop_place");
int __fastcall far_loop(int n) __asm__("hk_far_loop");
extern unsigned char getpc_functions[] __asm__("hk_getpc_functions");
extern unsigned char getpc_functions_end[] __asm__("hk_getpc_functions_end");
void place_returning_callback() __asm__("hk_place_returning_callback");
extern volatile LONG returning_calls __asm__("hk_returning_calls");
}

__asm__(R"(
  .intel_syntax noprefix
  .text

# int __fastcall loop_with_place(int n): 3 * n (n > 0), by a loop whose head is byte 2, inside
# the five bytes an entry hook overwrites, and whose body holds a place.
  .p2align 4
hk_loop_with_place:
  .byte 0x31, 0xC0                    # +0  xor eax, eax
  .byte 0x83, 0xC0, 0x02              # +2  add eax, 2     the loop's head
hk_loop_place:
  .byte 0x05, 0x01, 0x00, 0x00, 0x00  # +5  add eax, 1     the place
  .byte 0x49                          # +10 dec ecx
  .byte 0x75, 0xF5                    # +11 jnz back to +2
  ret

# int __fastcall far_loop(int n): n, by a loop whose head is byte 2 and whose branch back lies
# 300 bytes further down.
  .p2align 4
hk_far_loop:
  .byte 0x31, 0xC0                    # +0  xor eax, eax
1:
  inc eax                             # +2  the loop's head
  .fill 300, 1, 0x90
  dec ecx
  jnz 1b
  ret

# Functions of 16 bytes each that start with a call of a get-PC thunk: the thunk's register
# minus the call's return address, 0 unhooked, goes to EAX.
  .macro GETPC thunk, reg
  .p2align 4
0:
  call \thunk
  sub \reg, offset 0b + 5
  mov eax, \reg
  ret
  .endm
  .p2align 4
hk_getpc_functions:
  GETPC hk_thunk_mov_eax, eax
  GETPC hk_thunk_mov_ecx, ecx
  GETPC hk_thunk_mov_edx_disp0, edx
  GETPC hk_thunk_pop_push_ecx, ecx
  GETPC hk_thunk_pop_jmp_edx, edx
  .p2align 4
hk_getpc_functions_end:

hk_thunk_mov_eax:
  mov eax, [esp]
  ret
hk_thunk_mov_ecx:
  mov ecx, [esp]
  ret
hk_thunk_mov_edx_disp0:
  .byte 0x8B, 0x54, 0x24, 0x00        # mov edx, [esp+0]
  ret
hk_thunk_pop_push_ecx:
  pop ecx
  push ecx
  ret
hk_thunk_pop_jmp_edx:
  pop edx
  jmp edx

  .att_syntax
)");

namespace {

constexpr int kHooked = 1000;
void* g_nextLoop = nullptr;
int __fastcall CallbackLoop(int n) { return reinterpret_cast<int(__fastcall*)(int)>(g_nextLoop)(n) + kHooked; }
int CallbackFive() { return 0xA5; }

// A place inside a loop and the entry of its function: whichever is hooked first, the entry
// is refused, since the loop branches back into bytes 1 to 4 of it; the place's jump must not
// end the scan of the entry as if it were the function's end. The place keeps working.
void TestPlaceInsideLoopAndEntry() {
  auto* entry = reinterpret_cast<void*>(&loop_with_place);
  Snapshot code;
  code.Take(entry);
  for (const bool placeFirst : {true, false}) {
    const LONG calls = returning_calls;
    bool placed = false;
    int entryHooked = 0;
    auto hookPlace = [&] {
      placed = DeclareCodePlace(loop_place) != 0 &&
               HookCode(loop_place, reinterpret_cast<void*>(&place_returning_callback), nullptr, 0) != 0;
    };
    if (placeFirst) hookPlace();
    entryHooked = HookCode(entry, reinterpret_cast<void*>(&CallbackLoop), &g_nextLoop, 0);
    if (!placeFirst) hookPlace();
    const int result = entryHooked == 0 ? loop_with_place(4) : -1;
    const bool unhooked = AutoUnhook(0) != 0;
    Check(placed && entryHooked == 0 && result == 12 && returning_calls == calls + 4 && unhooked &&
              code.Same(),
          placeFirst ? "refuse_entry_whose_loop_holds_a_hooked_place" : "refuse_entry_then_hook_place_in_its_loop",
          "placed %d entry %d result %d calls %ld unhooked %d bytes %s", placed, entryHooked, result,
          returning_calls - calls, unhooked, code.Same() ? "kept" : "changed");
  }
}

// A loop whose branch back into the patch lies 300 bytes past the entry.
void TestBranchFromFarDown() {
  auto* entry = reinterpret_cast<void*>(&far_loop);
  Snapshot code;
  code.Take(entry);
  void* next = reinterpret_cast<void*>(0x1234);
  const int hooked = HookCode(entry, reinterpret_cast<void*>(&CallbackLoop), &next, 0);
  if (hooked != 0) AutoUnhook(0);
  Check(hooked == 0 && code.Same() && next == reinterpret_cast<void*>(0x1234) && far_loop(3) == 3,
        "refuse_branch_into_patch_from_far_down", "hooked %d bytes %s", hooked, code.Same() ? "kept" : "changed");
}

// Writable code pages of our own, released at the end.
class CodePages {
 public:
  explicit CodePages(std::size_t size)
      : base_(static_cast<std::uint8_t*>(
            VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE))) {}
  CodePages(const CodePages&) = delete;
  CodePages& operator=(const CodePages&) = delete;
  ~CodePages() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  std::uint8_t* Base() const { return base_; }

 private:
  std::uint8_t* base_ = nullptr;
};

// A jmp rel32 at `at` to `target`.
void PutJump(std::uint8_t* at, const std::uint8_t* target) {
  at[0] = 0xE9;
  const std::uint32_t rel = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target) -
                                                       reinterpret_cast<std::uintptr_t>(at + 5));
  std::memcpy(at + 1, &rel, 4);
}

// The scan reads 4096 bytes from the target: a jump back into the patch that ends there is
// seen, one that reaches one byte past it is not (the header's bound).
void TestScanBound() {
  const struct {
    const char* name;
    std::size_t jumpAt;
    bool refused;
  } cases[] = {
      {"scan_sees_a_jump_ending_at_its_bound", 4096 - 5, true},
      {"scan_stops_before_a_jump_across_its_bound", 4096 - 4, false},
  };
  for (const auto& c : cases) {
    CodePages pages(3 * 4096);
    std::uint8_t* code = pages.Base();
    if (code == nullptr) {
      Check(false, c.name, "no memory");
      continue;
    }
    std::memset(code, 0x90, 3 * 4096);
    PutJump(code + c.jumpAt, code + 2);
    code[c.jumpAt + 5] = 0xC3;
    void* next = nullptr;
    const int hooked = HookCode(code, reinterpret_cast<void*>(&CallbackFive), &next, 0);
    const bool unhooked = AutoUnhook(0) != 0;
    Check(hooked == (c.refused ? 0 : 1) && unhooked && code[0] == 0x90, c.name, "hooked %d unhooked %d",
          hooked, unhooked);
  }
}

// A function in the last 32 bytes before a page that cannot be read. A forward jump leads the
// scan past its ret to the last byte, where a jmp begins whose offset lies past the readable
// bytes: the scan stops there, reading nothing beyond, neither the page nor what an earlier
// scan left behind. The earlier scan here is of code that holds the same jmp whole, back
// into the patch, and is refused.
void TestJumpPastReadableEnd() {
  constexpr std::size_t kLast = 31;  // where the cut jmp begins
  constexpr std::uint8_t kBackToByte2[] = {0xE9, 0xDE, 0xFF, 0xFF, 0xFF};  // at 31: to 36 - 34
  CodePages whole(3 * 4096);
  CodePages cut(2 * 4096);
  DWORD old = 0;
  bool ok = whole.Base() && cut.Base() && VirtualProtect(cut.Base() + 4096, 4096, PAGE_NOACCESS, &old);
  int refused = -1, hooked = 0, whileHooked = 0, throughNext = 0, after = 0;
  if (ok) {
    std::memset(whole.Base(), 0x90, 3 * 4096);
    std::memcpy(whole.Base() + kLast, kBackToByte2, sizeof kBackToByte2);
    std::uint8_t* code = cut.Base() + 4096 - (kLast + 1);
    const std::uint8_t body[] = {0x31, 0xC0,                    // xor eax, eax
                                 0x85, 0xC0,                    // test eax, eax
                                 0x75, kLast - 6,               // jnz to the last byte (never taken)
                                 0xB8, 0x5A, 0x00, 0x00, 0x00,  // mov eax, 0x5A
                                 0xC3};                         // ret
    std::memset(code, 0xCC, kLast);
    std::memcpy(code, body, sizeof body);
    code[kLast] = kBackToByte2[0];
    auto call = reinterpret_cast<int (*)()>(code);
    void* next = nullptr;
    refused = HookCode(whole.Base(), reinterpret_cast<void*>(&CallbackFive), &next, 0);
    hooked = HookCode(code, reinterpret_cast<void*>(&CallbackFive), &next, 0);
    whileHooked = call();
    throughNext = hooked ? reinterpret_cast<int (*)()>(next)() : 0;
    ok = AutoUnhook(0) != 0;
    after = call();
  }
  Check(ok && refused == 0 && hooked == 1 && whileHooked == 0xA5 && throughNext == 0x5A && after == 0x5A,
        "scan_stops_where_the_readable_bytes_end", "ok %d refused %d hooked %d got %#x next %#x after %#x", ok,
        refused, hooked, whileHooked, throughNext, after);
}

// A call among the relocated bytes whose callee reads its return address (a get-PC thunk in
// each known form) would hand it the trampoline's address: refused, nothing written.
void TestGetPcThunks() {
  static const char* const names[] = {"mov_eax_esp", "mov_ecx_esp", "mov_edx_esp_plus_0", "pop_push_ecx",
                                      "pop_jmp_edx"};
  int k = 0;
  for (unsigned char* f = getpc_functions; f < getpc_functions_end; f += 16, ++k) {
    auto call = reinterpret_cast<int (*)()>(f);
    Snapshot before;
    before.Take(f);
    void* next = reinterpret_cast<void*>(0x1234);
    const int hooked = HookCode(f, reinterpret_cast<void*>(&CallbackFive), &next, 0);
    const int throughNext = hooked ? reinterpret_cast<int (*)()>(next)() : 0;
    if (hooked) AutoUnhook(0);
    char name[64];
    std::snprintf(name, sizeof name, "refuse_call_of_get_pc_thunk_%s", names[k]);
    Check(hooked == 0 && before.Same() && next == reinterpret_cast<void*>(0x1234) && call() == 0, name,
          "hooked %d next returned %#x", hooked, throughNext);
  }
}

}  // namespace

void TestScan() {
  TestPlaceInsideLoopAndEntry();
  TestBranchFromFarDown();
  TestScanBound();
  TestJumpPastReadableEnd();
  TestGetPcThunks();
}
