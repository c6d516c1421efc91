// The frame push of the client service, as the frame thread runs it once
// per processed frame: getRequestedImages, then updateFrameListeners, with a
// 320x240 frame carrying two grey debug images (synthetic pixels, about
// 155 KB encoded) and 0, 1 or 4 active clients over loopback whose peers
// drain every byte, due on every frame. The stalled variant adds to one
// draining client a second one whose peer never reads (its send queue fills
// and drops its oldest records; the frame thread must not slow down).
// Counters: heap blocks per frame (all threads; the peers' drain threads
// allocate nothing) and per due client.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "CameraInterface.h"
#include "Frame.h"
#include "zu_heap_counter.h"
#include "zu_raw_peer.h"
#include "zuil_FlatImage.h"
#include "zusl_NetIOStream.h"

namespace {

// The frame push without a command handler; clients are listed directly.
class PushOnly : public CameraInterface {
public:
    PushOnly() : CameraInterface(nullptr, 100) {}
    bool handleCommand(zusl::Command&, const zusl::IOStream*, zusl::Result&) override { return false; }

    // Lists an active client due on every frame, with the frame's images.
    void addClient(int socket)
    {
        zutl::SmartPtr<zusl::IOStream> stream(new zusl::NetIOStream(socket, 50));
        addStream(stream);
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        for (Listener& l : *list) {
            if (l.stream.get() != stream.get())
                continue;
            l.active = true;
            l.setRate(2000);  // period 0: every frame is due
            l.imageTypes.insert("Processed Image");
            l.imageTypes.insert("Background Image");
        }
        mRequestedImages.assign(zusl::Set<zutl::String>(), LOCK_MS);
    }
};

// A peer that reads and discards everything on its own thread.
class Drain {
public:
    explicit Drain(int socket) : mSocket(socket), mThread([this] { run(); }) {}
    ~Drain()
    {
        mStop.store(true);
        ::shutdown(mSocket, SHUT_RDWR);
        mThread.join();
        ::close(mSocket);
    }

private:
    void run()
    {
        std::vector<char> buffer(256 * 1024);
        while (!mStop.load()) {
            if (::recv(mSocket, buffer.data(), buffer.size(), 0) <= 0)
                return;
        }
    }
    int mSocket;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

Frame& benchFrame()
{
    static Frame frame;
    static bool made = false;
    if (!made) {
        zuil::FlatImage<1> image;
        image.resize(320, 240, 90);
        frame.setImage("Processed Image", image, 2);
        image.resize(320, 240, 30);
        frame.setImage("Background Image", image, 2);
        made = true;
    }
    return frame;
}

void push(benchmark::State& state, int draining, int stalled)
{
    std::unique_ptr<PushOnly> service(new PushOnly());
    std::vector<std::unique_ptr<Drain>> drains;
    std::vector<int> silent;
    for (int i = 0; i < draining + stalled; ++i) {
        int a = -1, b = -1;
        if (!zutest::tcpPair(a, b)) {
            state.SkipWithError("no loopback connection");
            return;
        }
        service->addClient(a);
        if (i < draining)
            drains.emplace_back(new Drain(b));
        else
            silent.push_back(b);
    }
    Frame& frame = benchFrame();
    zusl::Set<zutl::String> images;
    zuvl::Resolution resolution;
    // Warm-up: the frame's selection and the image set take their shape.
    for (int i = 0; i < 20; ++i) {
        service->getRequestedImages(images, resolution);
        service->updateFrameListeners(frame);
    }
    const uint64_t before = zutest::heapAllocations();
    for (auto _ : state) {
        service->getRequestedImages(images, resolution);
        service->updateFrameListeners(frame);
    }
    const double blocks = static_cast<double>(zutest::heapAllocations() - before);
    const double frames = static_cast<double>(state.iterations());
    state.counters["heap_per_frame"] = benchmark::Counter(blocks / frames);
    if (draining + stalled > 0)
        state.counters["heap_per_due_client"] = benchmark::Counter(blocks / frames / (draining + stalled));
    service.reset();
    drains.clear();
    for (int s : silent)
        ::close(s);
}

void BM_FramePushNoClient(benchmark::State& state)
{
    push(state, 0, 0);
    state.SetLabel("320x240 frame, two grey debug images, no client");
}
BENCHMARK(BM_FramePushNoClient)->Unit(benchmark::kNanosecond);

void BM_FramePushClients(benchmark::State& state)
{
    push(state, static_cast<int>(state.range(0)), 0);
    state.SetLabel("320x240 frame, two grey debug images, draining clients");
}
BENCHMARK(BM_FramePushClients)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FramePushStalledClient(benchmark::State& state)
{
    push(state, 1, 1);
    state.SetLabel("320x240 frame, two grey debug images, one draining and one stalled client");
}
BENCHMARK(BM_FramePushStalledClient)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
