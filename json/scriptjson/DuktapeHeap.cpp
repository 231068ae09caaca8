/*
 * Hands Duktape memory in malloc blocks that are counted against a limit and linked into a ring,
 * and turns its fatal errors into a longjmp. Code that enters Duktape first stores a jump point in
 * guard_, and Fatal jumps to the one stored there. A jump out of creation or Guarded sets
 * abandoned_, after which the destructor skips duk_destroy_heap and frees the ring by itself.
 */
#include "json/scriptjson/DuktapeHeap.h"

#include <cstdlib>

namespace korvex::json {
DuktapeHeap::DuktapeHeap(std::size_t memoryLimit) : memoryLimit_(memoryLimit) {
    if (memoryLimit < kMinimumMemoryLimit) return;
    // Creation runs under a guard of its own: the heap does not exist yet to carry one.
    std::jmp_buf guard;
    guard_ = &guard;
    if (setjmp(guard) == 0) {
        context_ = duk_create_heap(&DuktapeHeap::Allocate, &DuktapeHeap::Reallocate,
                                   &DuktapeHeap::Release, this, &DuktapeHeap::Fatal);
    } else {
        abandoned_ = true;
    }
    guard_ = nullptr;
}

DuktapeHeap::~DuktapeHeap() {
    if (context_ != nullptr && !abandoned_) {
        std::jmp_buf guard;
        guard_ = &guard;
        if (setjmp(guard) == 0) {
            duk_destroy_heap(context_);
        }
        guard_ = nullptr;
    }
    ReleaseAllBlocks();
}

duk_int_t DuktapeHeap::Guarded(duk_safe_call_function function, void* data, duk_idx_t nargs,
                               duk_idx_t nrets) {
    if (!Usable()) {
        return DUK_EXEC_ERROR;
    }
    std::jmp_buf guard;
    // A guarded function may itself call Guarded, so the outer jump point is put back on both ways
    // out; otherwise guard_ would point into a frame that has returned.
    std::jmp_buf* const outer = guard_;
    guard_ = &guard;
    if (setjmp(guard) != 0) {
        guard_ = outer;
        abandoned_ = true;
        return DUK_EXEC_ERROR;
    }
    const duk_int_t result = duk_safe_call(context_, function, data, nargs, nrets);
    guard_ = outer;
    return result;
}

void* DuktapeHeap::Allocate(void* heap, duk_size_t size) {
    auto* self = static_cast<DuktapeHeap*>(heap);
    // bytesInUse_ stays at or below memoryLimit_, so this subtraction cannot wrap. The Block
    // headers are not counted.
    if (size > self->memoryLimit_ - self->bytesInUse_) {
        return nullptr;
    }
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr) {
        return nullptr;
    }
    block->size = size;
    self->Link(block);
    return block + 1;
}

void* DuktapeHeap::Reallocate(void* heap, void* pointer, duk_size_t size) {
    auto* self = static_cast<DuktapeHeap*>(heap);
    if (pointer == nullptr) {
        return size == 0 ? nullptr : Allocate(heap, size);
    }
    if (size == 0) {
        Release(heap, pointer);
        return nullptr;
    }
    Block* block = static_cast<Block*>(pointer) - 1;
    // The old size is given back first: with a limit of 1000 and 950 in use, growing a block from
    // 300 to 350 leaves 650 for the others and just fits.
    const std::size_t othersInUse = self->bytesInUse_ - block->size;
    if (size > self->memoryLimit_ || size > self->memoryLimit_ - othersInUse) {
        return nullptr;
    }
    // realloc may move the block and leave its neighbours pointing at freed memory, so it leaves
    // the ring first. On failure the old block is still valid and is linked again.
    self->Unlink(block);
    auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + size));
    if (moved == nullptr) {
        self->Link(block);
        return nullptr;
    }
    moved->size = size;
    self->Link(moved);
    return moved + 1;
}

void DuktapeHeap::Release(void* heap, void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto* self = static_cast<DuktapeHeap*>(heap);
    Block* block = static_cast<Block*>(pointer) - 1;
    self->Unlink(block);
    std::free(block);
}

void DuktapeHeap::Fatal(void* heap, const char*) {
    // Every call into Duktape is made under a guard (creation and destruction included), so there
    // is always a place to return to; the process is never ended from here.
    std::longjmp(*static_cast<DuktapeHeap*>(heap)->guard_, 1);
}

void DuktapeHeap::Link(Block* block) {
    // The ring starts and ends at blocks_, which is no allocation, so there are no null neighbours
    // to check.
    block->previous = &blocks_;
    block->next = blocks_.next;
    blocks_.next->previous = block;
    blocks_.next = block;
    bytesInUse_ += block->size;
}

void DuktapeHeap::Unlink(Block* block) {
    block->previous->next = block->next;
    block->next->previous = block->previous;
    bytesInUse_ -= block->size;
}

void DuktapeHeap::ReleaseAllBlocks() {
    while (blocks_.next != &blocks_) {
        Block* block = blocks_.next;
        Unlink(block);
        std::free(block);
    }
    context_ = nullptr;
}

}  // namespace korvex::json
