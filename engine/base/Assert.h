#pragma once
// Programming errors stop the program: the message, file and function are logged, then abort().
namespace qe {
[[noreturn]] void assertFailed(const char* condition, const char* message, const char* file, int line,
                               const char* function);
}

#define QE_ASSERT(cond, msg)                                                        \
    do {                                                                            \
        if (!(cond)) ::qe::assertFailed(#cond, msg, __FILE__, __LINE__, __func__);  \
    } while (0)
