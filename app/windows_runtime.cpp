// The few C++ run-time functions kelvatry.exe needs, without exceptions.
//
// The program is built without exceptions, but libstdc++'s allocation
// functions and its library-precondition helpers throw, and through them the
// whole exception machinery (unwinder, type information, the terminate
// handler's demangler) would land in the program, a third of its size. Here
// they end the process instead: the player allocates only while it starts,
// sizes are fixed by the song, and without its memory it cannot play at all.
#include <cstdlib>
#include <new>

void* operator new(std::size_t bytes) {
    if (void* memory = std::malloc(bytes != 0 ? bytes : 1)) return memory;
    std::abort();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// What libstdc++'s headers call where a precondition fails (too large a
// container, a failed call_once); declared in <bits/functexcept.h>. Code that
// reaches another of these helpers makes the link fail with a multiple
// definition (libstdc++ keeps them all in one object): add that helper here.
namespace std {
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_system_error(int) { std::abort(); }
}  // namespace std
