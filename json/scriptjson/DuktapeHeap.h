#pragma once

#include <duktape.h>

#include <csetjmp>
#include <cstddef>

namespace korvex::json {

// One Duktape heap with a bounded, tracked allocator and a fatal-error guard.
//
// Every entry into the heap goes through Guarded(): Duktape runs the function as a protected
// call, so script errors come back as DUK_EXEC_ERROR. A fatal error (which Duktape would end the
// process for) jumps back to the guard instead; the heap is then abandoned for good and its memory
// is returned block by block without touching Duktape again. Functions run under the guard must
// keep only trivially destructible objects on their stack, since errors unwind them with longjmp.
//
// A heap belongs to one thread at a time; Duktape heaps are not thread-safe.
class DuktapeHeap {
public:
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{512} << 20;
    // Below this Duktape cannot even set its heap up: it keeps retrying inside its own error
    // handling until the stack overflows. A smaller limit makes no heap (Usable() is false).
    static constexpr std::size_t kMinimumMemoryLimit = std::size_t{256} << 10;

    explicit DuktapeHeap(std::size_t memoryLimit = kDefaultMemoryLimit);
    ~DuktapeHeap();
    DuktapeHeap(const DuktapeHeap&) = delete;
    DuktapeHeap& operator=(const DuktapeHeap&) = delete;

    // False when the heap could not be created or was abandoned after a fatal error.
    bool Usable() const { return context_ != nullptr && !abandoned_; }

    // Runs `function` as duk_safe_call on the heap's context; `nargs` values are taken from the
    // stack and `nrets` are left on it, as duk_safe_call does. Returns DUK_EXEC_ERROR without
    // running anything when the heap is not usable, and after a fatal error (nothing is left on
    // the stack then, and the heap is no longer usable).
    duk_int_t Guarded(duk_safe_call_function function, void* data, duk_idx_t nargs, duk_idx_t nrets);

    // The context, for reading results that Guarded() left on the stack (non-throwing calls only).
    duk_context* Context() const { return context_; }

    std::size_t BytesInUse() const { return bytesInUse_; }

private:
    struct alignas(std::max_align_t) Block {
        Block* previous;
        Block* next;
        std::size_t size;
    };

    static void* Allocate(void* heap, duk_size_t size);
    static void* Reallocate(void* heap, void* pointer, duk_size_t size);
    static void Release(void* heap, void* pointer);
    [[noreturn]] static void Fatal(void* heap, const char* message);

    void Link(Block* block);
    void Unlink(Block* block);
    void ReleaseAllBlocks();

    std::size_t memoryLimit_;
    std::size_t bytesInUse_ = 0;
    Block blocks_{&blocks_, &blocks_, 0};
    duk_context* context_ = nullptr;
    std::jmp_buf* guard_ = nullptr;
    bool abandoned_ = false;
};

}  // namespace korvex::json
