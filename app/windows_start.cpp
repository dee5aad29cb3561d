// kelvatry.exe's own start-up, in place of the C run-time's: the program
// takes no arguments, reads no environment and never returns through exit
// handlers, so all it needs before WinMain is the x87 unit at double
// precision and its static constructors.
#include <windows.h>

extern "C" {

// The linker's list of static constructors: a marker, the functions, a null.
extern void (*__CTOR_LIST__[])();

// Static objects would register their destructors here. Nothing is freed at
// the end: the process ends with ExitProcess, as its memory lives until then.
int atexit(void (*)()) { return 0; }

}  // extern "C"

namespace {

// 53-bit significand, round to nearest, every exception masked: what
// Microsoft's run-time sets, so that x87 code rounds like SSE2 code.
void setDoublePrecision() {
    unsigned short controlWord = 0x027F;
    asm volatile("fldcw %0" : : "m"(controlWord));
}

// In reverse order, as GCC's own start-up runs them.
void runStaticConstructors() {
    int count = 1;
    while (__CTOR_LIST__[count] != nullptr) ++count;
    while (--count > 0) __CTOR_LIST__[count]();
}

}  // namespace

// The process starts here: the linker's default entry for a GUI program, kept
// through link-time optimisation, which sees no caller. Windows aligns the
// stack to 4 bytes only; SSE2 code may want 16.
extern "C" __attribute__((used, externally_visible, force_align_arg_pointer)) void WinMainCRTStartup() {
    setDoublePrecision();
    runStaticConstructors();
    ExitProcess(static_cast<UINT>(WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWDEFAULT)));
}
