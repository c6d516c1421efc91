// A NetIOStream pair over a loopback TCP connection, records sent one way:
// small records (a Ping) and frame records (a 320x240 Frame carrying two
// grey debug images, about 155 KB, synthetic pixels). Ten records stay in
// flight; one iteration writes one more record on the sending stream and
// reads one whole on the receiving one, so items per second is the
// stream's throughput. The counters give the heap blocks allocated per
// record by the writing thread (encoding and queueing) and by the reading
// thread (after warm-up), and, for comparison, what the object's own
// getBinLength + toBin and fromBin allocate.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "Frame.h"
#include "zuil_FlatImage.h"
#include "zusl_NetIOStream.h"
#include "zusl_Ping.h"
#include "zu_heap_counter.h"

namespace {

bool loopbackPair(int& a, int& b)
{
    const int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(addr);
    if (l < 0 || ::bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(l, 1) != 0 ||
        ::getsockname(l, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        return false;
    a = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(a, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        return false;
    b = ::accept(l, nullptr, nullptr);
    ::close(l);
    return b >= 0;
}

template <class T>
void sendAndReceive(benchmark::State& state, const T& sent, T& received)
{
    int a = -1, b = -1;
    if (!loopbackPair(a, b)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    zusl::NetIOStream sender(a, 50);
    zusl::NetIOStream receiver(b, 50);
    // Warm-up: the receive buffer takes its size.
    for (int i = 0; i < 3; ++i) {
        sender.write(sent);
        receiver.read(received);
    }
    const int kInFlight = 10;
    for (int i = 0; i < kInFlight; ++i)
        sender.write(sent);
    uint64_t sendBlocks = 0, receiveBlocks = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        const uint64_t before = zutest::threadHeapAllocations();
        bytes += sender.write(sent);
        const uint64_t between = zutest::threadHeapAllocations();
        receiver.read(received);
        sendBlocks += between - before;
        receiveBlocks += zutest::threadHeapAllocations() - between;
    }
    for (int i = 0; i < kInFlight; ++i)
        receiver.read(received);
    // The objects' own share, for comparison.
    std::vector<unsigned char> form;
    uint64_t before = zutest::threadHeapAllocations();
    form.resize(sent.getBinLength());
    sent.toBin(form.data());
    const uint64_t encodeBlocks = zutest::threadHeapAllocations() - before - 1;  // less the vector's own block
    before = zutest::threadHeapAllocations();
    received.fromBin(form.data(), static_cast<uint32_t>(form.size()));
    const uint64_t decodeBlocks = zutest::threadHeapAllocations() - before;
    state.counters["object_encode_blocks"] = benchmark::Counter(static_cast<double>(encodeBlocks));
    state.counters["object_fromBin_blocks"] = benchmark::Counter(static_cast<double>(decodeBlocks));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.counters["send_blocks_per_record"] =
        benchmark::Counter(static_cast<double>(sendBlocks) / static_cast<double>(state.iterations()));
    state.counters["receive_blocks_per_record"] =
        benchmark::Counter(static_cast<double>(receiveBlocks) / static_cast<double>(state.iterations()));
}

void BM_NetStreamPing(benchmark::State& state)
{
    const zusl::Ping sent;
    zusl::Ping received;
    sendAndReceive(state, sent, received);
    state.SetLabel("Ping, 17-byte records");
}
BENCHMARK(BM_NetStreamPing)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NetStreamFrame(benchmark::State& state)
{
    Frame sent;
    zuil::FlatImage<1> image;
    image.resize(320, 240, 90);
    sent.setImage("Processed Image", image, 2);
    image.resize(320, 240, 30);
    sent.setImage("Background Image", image, 2);
    sent.mImageNames.insert("Processed Image");
    sent.mImageNames.insert("Background Image");
    Frame received;
    sendAndReceive(state, sent, received);
    state.SetLabel("320x240 Frame with two grey debug images, synthetic");
}
BENCHMARK(BM_NetStreamFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

namespace {

// Idle cost: four connected pairs (eight streams, each with its idle send
// pump) while nothing is sent; one iteration is a 1 s wait. The counter is
// the process CPU time per open stream as a share of one core.
void BM_NetStreamIdle(benchmark::State& state)
{
    std::vector<std::unique_ptr<zusl::NetIOStream>> streams;
    for (int i = 0; i < 4; ++i) {
        int a = -1, b = -1;
        if (!loopbackPair(a, b)) {
            state.SkipWithError("no loopback connection");
            return;
        }
        streams.emplace_back(new zusl::NetIOStream(a, 50));
        streams.emplace_back(new zusl::NetIOStream(b, 50));
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        timespec c0, c1, w0, w1;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        clock_gettime(CLOCK_MONOTONIC, &w0);
        const timespec second = {1, 0};
        nanosleep(&second, nullptr);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        clock_gettime(CLOCK_MONOTONIC, &w1);
        cpu += (c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) / 1e9;
        wall += (w1.tv_sec - w0.tv_sec) + (w1.tv_nsec - w0.tv_nsec) / 1e9;
    }
    state.counters["cpu_percent_per_stream"] = benchmark::Counter(100.0 * cpu / wall / streams.size());
    state.SetLabel("8 idle streams over loopback");
}
BENCHMARK(BM_NetStreamIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
