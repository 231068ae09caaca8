/*
 * Drives the Duktape heap wrapper to its limits: a fatal error, refused allocations, a memory
 * limit too small to start on, and scripts that throw or never stop growing. Small C callbacks run
 * through Guarded, whose last two arguments say how many stack values the call takes and how many
 * it leaves. The later tests go through ScriptEngine, where the same failures must come back as a
 * false result and a filled-in error.
 */
#include "json/scriptjson/DuktapeHeap.h"
#include "json/scriptjson/ScriptEngine.h"

#include <gtest/gtest.h>

namespace korvex::json {
namespace {

duk_ret_t CallFatal(duk_context* ctx, void*) {
    duk_fatal(ctx, "deliberate fatal error");
    return 0;
}

duk_ret_t PushBuffer(duk_context* ctx, void* size) {
    duk_push_fixed_buffer(ctx, *static_cast<duk_size_t*>(size));
    return 1;
}

duk_ret_t DropOne(duk_context*, void*) {
    return 0;
}

TEST(DuktapeHeap, FatalErrorGivesTheHeapUpInsteadOfEndingTheProcess) {
    DuktapeHeap heap;
    ASSERT_TRUE(heap.Usable());
    EXPECT_EQ(heap.Guarded(&CallFatal, nullptr, 0, 1), DUK_EXEC_ERROR);
    EXPECT_FALSE(heap.Usable());
    // Nothing runs on a given-up heap; its memory is still returned (the leak checker sees it).
    EXPECT_EQ(heap.Guarded(&DropOne, nullptr, 0, 0), DUK_EXEC_ERROR);
}

TEST(DuktapeHeap, ALimitTooSmallForAnyHeapMakesNone) {
    // The last limit is one byte under the minimum; with the minimum itself tried below, the exact
    // boundary is pinned.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1} << 10, std::size_t{64} << 10,
                                    DuktapeHeap::kMinimumMemoryLimit - 1}) {
        DuktapeHeap heap(limit);
        EXPECT_FALSE(heap.Usable()) << limit;
        EXPECT_EQ(heap.Guarded(&DropOne, nullptr, 0, 0), DUK_EXEC_ERROR) << limit;
    }
    DuktapeHeap smallest(DuktapeHeap::kMinimumMemoryLimit);
    EXPECT_TRUE(smallest.Usable());
    ScriptEngine engine("da", "{\"a\": 1}", 0);
    EXPECT_FALSE(engine.AddCode("1")) << "an engine on no heap runs nothing";
}

TEST(DuktapeHeap, AllocationsBeyondTheLimitFailAsScriptErrors) {
    DuktapeHeap heap(8u << 20);
    ASSERT_TRUE(heap.Usable());
    duk_size_t tooMuch = 16u << 20;
    EXPECT_EQ(heap.Guarded(&PushBuffer, &tooMuch, 0, 1), DUK_EXEC_ERROR);
    EXPECT_TRUE(heap.Usable());
    // The failed call still left its one promised result on the stack, so a call that takes one
    // value and leaves none clears it.
    EXPECT_EQ(heap.Guarded(&DropOne, nullptr, 1, 0), DUK_EXEC_SUCCESS);
    const std::size_t before = heap.BytesInUse();
    duk_size_t fits = 1u << 20;
    EXPECT_EQ(heap.Guarded(&PushBuffer, &fits, 0, 1), DUK_EXEC_SUCCESS);
    // Strictly greater, since a block needs bookkeeping on top of its 1 MiB of data.
    EXPECT_GT(heap.BytesInUse(), before + fits);
    EXPECT_EQ(heap.Guarded(&DropOne, nullptr, 1, 0), DUK_EXEC_SUCCESS);
}

TEST(DuktapeHeap, ScriptThatRunsOutOfMemoryOnlyFails) {
    ScriptEngine engine("da", "{}", 16u << 20);
    EXPECT_FALSE(engine.AddCode("var s = 'x'; while (true) { s = s + s; }"));
    EXPECT_EQ(engine.Error().Description, "alloc failed");
    EXPECT_FALSE(engine.AddCode("var keep = []; while (true) { keep.push({a: [1, 2, 3]}); }"));
    // The globals still hold what the stopped loops built, so they are released before the engine
    // is used again.
    EXPECT_TRUE(engine.AddCode("keep = null; s = null;"));
    EXPECT_EQ(engine.EvalNumber("1 + 1"), 2);
}

TEST(DuktapeHeap, ThrownValuesAreReportedNotRaised) {
    ScriptEngine engine("da", "{}");
    EXPECT_FALSE(engine.AddCode("throw 1"));
    EXPECT_EQ(engine.Error().Description, "1");
    EXPECT_NE(engine.Error().Number, 0);
    // Turning this value into text throws a second time, so only a non-zero number is expected,
    // not a description.
    EXPECT_FALSE(engine.AddCode("throw {toString: function () { throw 2; }}"));
    EXPECT_NE(engine.Error().Number, 0);
    EXPECT_FALSE(engine.AddCode("\n\nvar x = ;"));
    EXPECT_EQ(engine.Error().Source, "SyntaxError");
    EXPECT_EQ(engine.Error().Line, 3);
    EXPECT_FALSE(engine.AddCode("function f() { f(); } f();"));
    EXPECT_EQ(engine.Error().Source, "RangeError");
    EXPECT_TRUE(engine.AddCode("1"));
    // A run that succeeds resets the error left by the one before.
    EXPECT_EQ(engine.Error().Number, 0);
}

}  // namespace
}  // namespace korvex::json
