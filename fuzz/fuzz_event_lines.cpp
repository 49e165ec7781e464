// The event-stream reader on arbitrary bytes, fed in two chunks cut where the first byte says: the same
// events come out whatever the cut.
#include "client/EventLineReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace nolvar;
    if (size == 0)
        return 0;
    const size_t cut = data[0] % size;
    const char* body = reinterpret_cast<const char*>(data) + 1;
    const size_t n = size - 1;
    const size_t at = cut < n ? cut : n;

    std::vector<JSON> whole;
    EventLineReader a;
    a.feed(body, qsizetype(n), whole);
    a.finish(whole);

    std::vector<JSON> split;
    EventLineReader b;
    b.feed(body, qsizetype(at), split);
    b.feed(body + at, qsizetype(n - at), split);
    b.finish(split);

    if (whole.size() != split.size() || a.done() != b.done())
        std::abort();
    for (size_t i = 0; i < whole.size(); ++i)
        if (whole[i].encoded() != split[i].encoded())
            std::abort();
    return 0;
}
