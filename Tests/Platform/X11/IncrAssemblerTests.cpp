/*
 * Checks how the chunks of an X11 selection that arrives in pieces are joined under a byte cap. A
 * table of transfers runs through assemble, which asks about each chunk's size before handing over
 * its data, and the final state, bytes, type and format are compared at the end. A second test
 * follows the size question alone, to pin down that a refusal ends the transfer before any data is
 * passed on. The chunks are plain values, so these tests make no X calls themselves.
 */
#include "Platform/X11/IncrAssembler.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vimo::x11;
using State = IncrAssembler::State;

namespace {

struct Chunk {
    QByteArray data;
    quint32 type = 7;
    int format = 8;
    std::optional<qint64> askedSize = std::nullopt; // the property's size when asked, if not the data's
};

struct Case {
    const char* name;
    qint64 cap;
    qint64 announced;
    std::vector<Chunk> chunks;
    State state;
    QByteArray data;
    quint32 type;
    int format;
};

// Feeds the chunks as the connection's loop does: the size first, the data only when it fits. Every chunk is
// offered, also after the transfer ended.
IncrAssembler assemble(const Case& c) {
    IncrAssembler incr(c.cap);
    // The announced size can end a transfer by itself: 5 against a cap of 4 gives tooLarge
    // although the two bytes that follow would fit.
    incr.begin(c.announced);
    for (const Chunk& chunk : c.chunks) {
        // An empty chunk marks the end and skips the size question. With askedSize 3 and five
        // bytes of data, the question passes and add has to apply the cap of 4 itself.
        if (chunk.data.isEmpty() || incr.admits(chunk.askedSize.value_or(chunk.data.size())))
            incr.add(chunk.data, chunk.type, chunk.format);
    }
    return incr;
}

} // namespace

TEST(IncrAssemblerTest, ChunksUpToTheFirstEmptyOneWithinTheCap) {
    const Case cases[] = {
        {"chunks in order", 100, 6, {{"ab"}, {"cd"}, {"ef"}, {""}}, State::complete, "abcdef", 7, 8},
        {"exactly the cap", 4, 4, {{"ab"}, {"cd"}, {""}}, State::complete, "abcd", 7, 8},
        {"no end yet", 100, 0, {{"ab"}, {"cd"}}, State::receiving, "abcd", 7, 8},
        {"nothing after the end", 100, 0, {{"ab"}, {""}, {"cd"}, {""}}, State::complete, "ab", 7, 8},
        {"an empty first chunk ends it", 100, 0, {{""}, {"ab"}}, State::complete, "", 0, 8},
        {"one byte over the cap", 4, 0, {{"ab"}, {"cde"}, {""}}, State::tooLarge, "", 7, 8},
        {"no chunk after the cap", 4, 0, {{"abcde"}, {"a"}, {""}}, State::tooLarge, "", 0, 8},
        {"announced above the cap", 4, 5, {{"ab"}, {""}}, State::tooLarge, "", 0, 8},
        {"a lower bound is no promise", 100, 50, {{"ab"}, {""}}, State::complete, "ab", 7, 8},
        // The owner replaced the property between the size and the data: the cap holds on what came.
        {"grew after its size was asked", 4, 0, {{"abcde", 7, 8, 3}}, State::tooLarge, "", 0, 8},
        {"the first chunk with data names the type",
         100,
         0,
         {{"abcd", 9, 32}, {"ef", 11, 8}, {"", 12, 16}},
         State::complete,
         "abcdef",
         9,
         32},
        {"format zero reads as bytes", 100, 0, {{"ab", 9, 0}, {""}}, State::complete, "ab", 9, 8},
        {"a zero cap takes only the empty end", 0, 0, {{""}}, State::complete, "", 0, 8},
    };
    for (const Case& c : cases) {
        const IncrAssembler incr = assemble(c);
        EXPECT_EQ(incr.state(), c.state) << c.name;
        EXPECT_EQ(incr.data(), c.data) << c.name;
        EXPECT_EQ(incr.type(), c.type) << c.name;
        EXPECT_EQ(incr.format(), c.format) << c.name;
        // Holds for refused transfers too, where the table expects the bytes gathered so far to be
        // gone.
        EXPECT_LE(incr.data().size(), c.cap) << c.name;
    }
}

TEST(IncrAssemblerTest, AChunkThatDoesNotFitIsRefusedBeforeItsData) {
    IncrAssembler incr(10);
    ASSERT_TRUE(incr.admits(6));
    incr.add("abcdef", 7, 8);
    // Six bytes are held, so 4 more reach exactly the cap of 10, while 5 would make 11. That
    // refusal alone moves the state to tooLarge, with no add in between.
    EXPECT_TRUE(incr.admits(4));
    EXPECT_FALSE(incr.admits(5));
    EXPECT_EQ(incr.state(), State::tooLarge);
    EXPECT_FALSE(incr.admits(0)); // ended: nothing more
    EXPECT_EQ(incr.add("", 7, 8), State::tooLarge);
}
