// What an owner sends chunk by chunk (INCR), fed as the connection's loop feeds it: the transfer never holds more
// than the cap, a completed one is exactly the chunks before the first empty one, and nothing after the end is
// taken.
//
// Input: one byte for the cap (times 3), one for the owner's announced size (times 4), then chunks, each a header
// byte and its data. The header's low six bits are the length, bit 6 picks one of two types, bit 7 says the
// property grew by up to 3 bytes between the size the loop asked for and the data it read.
#include "FuzzSupport.h"
#include "Platform/X11/IncrAssembler.h"

#include <algorithm>

using namespace vimo;
using namespace vimo::x11;
using State = IncrAssembler::State;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const qint64 cap = qint64(data[0]) * 3;
    const qint64 announced = qint64(data[1]) * 4;

    IncrAssembler incr(cap);
    incr.begin(announced);

    // What the rules say, worked out on the side.
    State expected = announced > cap ? State::tooLarge : State::receiving;
    QByteArray whole;
    quint32 firstType = 0;

    size_t pos = 2;
    while (pos < size) {
        const uint8_t header = data[pos++];
        const qint64 length = std::min<qint64>(header & 0x3f, qint64(size - pos));
        const quint32 type = 1 + ((header >> 6) & 1);
        const QByteArray chunk = fuzz::bytes(data + pos, size_t(length));
        pos += size_t(length);
        const qint64 asked = (header & 0x80) && length > 0 ? std::max<qint64>(1, length - 3) : length;

        const State before = incr.state();
        const QByteArray dataBefore = incr.data();
        if (chunk.isEmpty() || incr.admits(asked))
            incr.add(chunk, type, 8);

        if (expected == State::receiving) {
            if (chunk.isEmpty()) {
                expected = State::complete;
            } else if (whole.size() + chunk.size() > cap) {
                expected = State::tooLarge;
            } else {
                whole.append(chunk);
                if (firstType == 0)
                    firstType = type;
            }
        }
        FUZZ_CHECK(incr.state() == expected);
        FUZZ_CHECK(incr.data().size() <= cap);
        if (before != State::receiving) // ended: nothing more is taken
            FUZZ_CHECK(incr.state() == before && incr.data() == dataBefore);
        if (expected == State::receiving || expected == State::complete) {
            FUZZ_CHECK(incr.data() == whole);
            FUZZ_CHECK(incr.type() == firstType);
        }
    }
    if (incr.state() == State::complete)
        FUZZ_CHECK(incr.data() == whole && incr.format() == 8);
    return 0;
}
