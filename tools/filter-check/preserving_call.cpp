// A call into the plug-in that sees whether it gave back the registers a
// caller-cleans function must keep (ebx, esi, edi, ebp). They go in with
// known values; a plug-in whose stack buffer ran over the copies it saved
// of them hands back others, where a caller would go on with garbage.
#include "check.h"

namespace filter_check {

#if defined(__GNUC__) && defined(__i386__)
extern "C" uint32_t call_keeping_registers(void* function, const uint32_t* args,
                                           uint32_t* changed);
// Eight argument words are passed whatever the callback takes: the caller
// removes them, so the extra ones are harmless.
asm(R"(
    .text
    .globl _call_keeping_registers
_call_keeping_registers:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    movl 12(%ebp), %edx
    pushl 28(%edx)
    pushl 24(%edx)
    pushl 20(%edx)
    pushl 16(%edx)
    pushl 12(%edx)
    pushl 8(%edx)
    pushl 4(%edx)
    pushl 0(%edx)
    movl 8(%ebp), %eax
    movl $0x5EB05EB0, %ebx
    movl $0x51515151, %esi
    movl $0xD1D1D1D1, %edi
    movl $0xEBEBEBEB, %ebp
    call *%eax
    xorl %edx, %edx
    cmpl $0x5EB05EB0, %ebx
    je 1f
    orl $1, %edx
1:  cmpl $0x51515151, %esi
    je 2f
    orl $2, %edx
2:  cmpl $0xD1D1D1D1, %edi
    je 3f
    orl $4, %edx
3:  cmpl $0xEBEBEBEB, %ebp
    je 4f
    orl $8, %edx
4:  movl 32(%esp), %ebp
    addl $36, %esp
    movl 16(%ebp), %ecx
    movl %edx, (%ecx)
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#else
static uint32_t call_keeping_registers(void* function, const uint32_t* a, uint32_t* changed)
{
    typedef uint32_t (*Any)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint32_t, uint32_t);
    *changed = 0;   // not seen on this compiler
    return ((Any)function)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}
#endif

// What a callback finds in its locals before it sets them: words that are
// no address a program may use, so that a pointer or a path read from a
// record a refused host call never filled faults where it is used, named
// with the callback and the step, instead of reading what an earlier call
// happened to leave there.
const int STACK_PAINT_WORDS = 1024;   // 4 KiB below the call: a callback's locals

__attribute__((noinline)) static void paint_stack()
{
    volatile uint32_t here = 0;
    // Downwards from just below this small frame, where the callback's frame
    // will lie, a page at a time as the stack grows.
    volatile uint32_t* p = &here - 4;
    for (int i = 0; i < STACK_PAINT_WORDS; ++i) *--p = STACK_PAINT;
}

uint32_t call_plugin(const char* callback, void* function, std::initializer_list<uint32_t> args)
{
    paint_stack();
    uint32_t words[8] = {};
    int n = 0;
    for (uint32_t a : args)
        if (n < 8) words[n++] = a;
    uint32_t changed = 0;
    uint32_t result = call_keeping_registers(function, words, &changed);
    if (changed) {
        static const char* const names[] = {"ebx", "esi", "edi", "ebp"};
        std::string which;
        for (int r = 0; r < 4; ++r)
            if (changed & (1u << r)) which += std::string(which.empty() ? "" : ", ") + names[r];
        std::string where = step_name();
        log_violation(VIOLATION_REGISTERS_CHANGED,
                      (where.empty() ? std::string() : where + ": ") + callback +
                      " returned with the caller's " + which +
                      " changed: a buffer on its stack ran over what it saved there");
    }
    return result;
}

}  // namespace filter_check
