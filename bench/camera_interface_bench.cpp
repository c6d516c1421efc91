// The frame push of the client service, as the frame thread runs it once
// per processed frame: getRequestedImages, then updateFrameListeners, with a
// 320x240 frame carrying two grey debug images (synthetic pixels, about
// 155 KB encoded) and 0, 1 or 4 active clients over loopback whose peers
// drain every byte, due on every frame. The stalled variant adds to one
// draining client a second one whose peer never reads (its send queue fills
// and drops its oldest records; the frame thread must not slow down).
// Counters: heap blocks per frame (all threads; the peers' drain threads
// allocate nothing) and per due client.
//
// The 640x480 pair compares, in one run, the push with one encoding per
// selection against each client's write encoding the frame itself (the push
// as it was before records were shared): 1 and 8 clients, all asking for
// the seven images the programs make, of a 640x480 frame with synthetic
// grey pixels (about 2.1 MB encoded); their peers drain every byte (each
// frame pushed once the one before was sent, as when the clients keep up
// with the camera, or back to back), or read nothing (full queues, as with
// clients slower than the frames). The 8 clients also come with 8 distinct
// selections (all seven images, then each of the seven left out in turn):
// one encoding each either way, in buffers the service reuses against new
// ones for each write. The frame thread's CPU time per frame is the cost;
// the pumps send on their own threads.
//
// The record pool's buffers are mapped from the system (each freed buffer
// leaves the process at once); the HeapBuffers variants run the same
// pushes with the pool's buffers from the heap, as they were before, in
// the same run. Counter maps_per_frame: record buffers mapped per frame
// (system calls; 0 once the pool holds enough); pages_per_frame: the pages
// the pool took from the system per frame (each faulted in by the
// encoder's copy).
//
// The switching cases: 8 clients of the 640x480 frame that read nothing
// (full queues, as with clients slower than the frames), each asking anew
// every 20 to 50 frames (2 to 5 s at the clip's 10 frames a second) for a
// random set of the seven images (each in or out at even odds; the same
// sequence in every variant): free buffers resized for records of other
// sizes, against buffers that keep their size (the pool as it was before;
// the push's budget, which now counts the records still being sent, is the
// same in every variant), and heap buffers, in one run. For heap buffers
// pages_per_frame counts the pages of new heap blocks, which the heap may
// serve from pages it kept. The EveryFewFrames cases ask anew every 1 to 3
// frames (0.1 to 0.3 s), so that sizes come back a few frames after they
// were last encoded.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CameraInterface.h"
#include "Frame.h"
#include "FrameNames.h"
#include "zu_heap_counter.h"
#include "zu_raw_peer.h"
#include "zuil_FlatImage.h"
#include "zusl_NetIOStream.h"
#include "zusl_RecordBuffer.h"
#include "zusl_RecordPool.h"

namespace {

// The frame push without a command handler; clients are listed directly.
class PushOnly : public CameraInterface {
public:
    explicit PushOnly(zusl::RecordPool::Buffers buffers = zusl::RecordPool::Buffers::Mapped)
        : CameraInterface(nullptr, 100)
    {
        setRecordBuffers(buffers);
    }
    bool handleCommand(zusl::Command&, const zusl::IOStream*, zusl::Result&) override { return false; }

    // Lists an active client due on every frame, with the given images.
    void addClient(int socket, const zusl::Set<zutl::String>& images,
                   const zusl::NetStreamLimits& limits = zusl::NetStreamLimits())
    {
        zutl::SmartPtr<zusl::IOStream> stream(new zusl::NetIOStream(socket, 50, limits));
        addStream(stream);
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        for (Listener& l : *list) {
            if (l.stream.get() != stream.get())
                continue;
            l.active = true;
            l.setRate(2000);  // period 0: every frame is due
            l.imageTypes = images;
        }
        mRequestedImages.assign(zusl::Set<zutl::String>(), LOCK_MS);
    }
    // The i-th client's images from now on.
    void setImages(size_t i, const zusl::Set<zutl::String>& images)
    {
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(LOCK_MS);
        (*list)[i].imageTypes = images;
    }
};

// The push as it was: every due client's write encodes the frame anew (all
// clients are due on every frame here, so the due grid is left out).
class PerClientEncoding : public PushOnly {
public:
    void updateFrameListeners(Frame& frame) override
    {
        zust::VaultSafePointer<ListenerList> list = mListeners.getWritePtr(FRAME_LOCK_MS);
        if (!list)
            return;
        for (Listener& listener : *list) {
            if (!listener.active)
                continue;
            const std::set<zutl::String>& selected = frame.mImageNames;
            if (selected != listener.imageTypes)
                frame.mImageNames = listener.imageTypes;
            frame.mSendObjects = listener.tracks;
            *listener.stream << frame;
        }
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

const zusl::Set<zutl::String>& twoImages()
{
    static const zusl::Set<zutl::String> names = {FrameImage::Processed, FrameImage::Background};
    return names;
}

const zusl::Set<zutl::String>& sevenImages()
{
    static const zusl::Set<zutl::String> names = {
        FrameImage::Native,   FrameImage::Processed,  FrameImage::Background,   FrameImage::Foreground,
        FrameImage::Activity, FrameImage::Peripheral, FrameImage::ExclusionMask};
    return names;
}

// A frame holding the images with synthetic grey pixels of the size.
Frame& benchFrame(uint32_t width, uint32_t height, const zusl::Set<zutl::String>& images)
{
    static std::map<std::pair<uint32_t, size_t>, std::unique_ptr<Frame>> frames;
    std::unique_ptr<Frame>& frame = frames[std::make_pair(width, images.size())];
    if (!frame) {
        frame.reset(new Frame());
        zuil::FlatImage<1> image;
        uint8_t value = 30;
        for (const zutl::String& name : images) {
            image.resize(width, height, value);
            frame->setImage(name, image, 2);
            value = static_cast<uint8_t>(value + 30);
        }
    }
    return *frame;
}

// The seven images, then each of them left out in turn.
const std::vector<zusl::Set<zutl::String>>& distinctSelections()
{
    static const std::vector<zusl::Set<zutl::String>> selections = [] {
        std::vector<zusl::Set<zutl::String>> all(1, sevenImages());
        for (const zutl::String& name : sevenImages()) {
            all.push_back(sevenImages());
            all.back().erase(name);
        }
        return all;
    }();
    return selections;
}

// Called before the push of each frame (counted from 0, the warm-up's
// included).
typedef std::function<void(PushOnly&, uint64_t)> BeforePush;

// Client i asks for selections[i % size]. paced: each frame is pushed once
// every record of the one before has been sent (the wait untimed), as when
// the clients keep up with the camera.
void push(benchmark::State& state, PushOnly* pushing, int draining, int stalled, Frame& frame,
          const std::vector<zusl::Set<zutl::String>>& selections,
          const zusl::NetStreamLimits& limits = zusl::NetStreamLimits(), bool paced = false,
          const BeforePush& beforePush = BeforePush())
{
    std::unique_ptr<PushOnly> service(pushing);
    std::vector<std::unique_ptr<Drain>> drains;
    std::vector<int> silent;
    for (int i = 0; i < draining + stalled; ++i) {
        int a = -1, b = -1;
        if (!zutest::tcpPair(a, b)) {
            state.SkipWithError("no loopback connection");
            return;
        }
        service->addClient(a, selections[static_cast<size_t>(i) % selections.size()], limits);
        if (i < draining)
            drains.emplace_back(new Drain(b));
        else
            silent.push_back(b);
    }
    zusl::Set<zutl::String> requested;
    zuvl::Resolution resolution;
    uint64_t frames = 0;
    // Warm-up: the frame's selection and the image set take their shape.
    for (int i = 0; i < 20; ++i) {
        if (beforePush)
            beforePush(*service, frames++);
        service->getRequestedImages(requested, resolution);
        service->updateFrameListeners(frame);
    }
    const uint64_t before = zutest::heapAllocations();
    const uint64_t mappings = zusl::RecordBuffer::mappings();
    const uint64_t pages = service->getRecordPoolPagesTaken();
    uint64_t hookBlocks = 0;  // the hook's own, not the push's
    for (auto _ : state) {
        if (beforePush) {
            state.PauseTiming();
            const uint64_t hookBefore = zutest::heapAllocations();
            beforePush(*service, frames++);
            hookBlocks += zutest::heapAllocations() - hookBefore;
            state.ResumeTiming();
        }
        service->getRequestedImages(requested, resolution);
        service->updateFrameListeners(frame);
        if (paced) {
            state.PauseTiming();
            while (zusl::StreamData::heldBytes() != 0)
                std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    const double blocks = static_cast<double>(zutest::heapAllocations() - before - hookBlocks);
    const double timed = static_cast<double>(state.iterations());
    state.counters["heap_per_frame"] = benchmark::Counter(blocks / timed);
    state.counters["maps_per_frame"] =
        benchmark::Counter(static_cast<double>(zusl::RecordBuffer::mappings() - mappings) / timed);
    state.counters["pages_per_frame"] =
        benchmark::Counter(static_cast<double>(service->getRecordPoolPagesTaken() - pages) / timed);
    if (draining + stalled > 0)
        state.counters["heap_per_due_client"] = benchmark::Counter(blocks / timed / (draining + stalled));
    service.reset();
    drains.clear();
    for (int s : silent)
        ::close(s);
}

void push320(benchmark::State& state, int draining, int stalled,
             zusl::RecordPool::Buffers buffers = zusl::RecordPool::Buffers::Mapped)
{
    push(state, new PushOnly(buffers), draining, stalled, benchFrame(320, 240, twoImages()), {twoImages()});
}

void BM_FramePushNoClient(benchmark::State& state)
{
    push320(state, 0, 0);
    state.SetLabel("320x240 frame, two grey debug images, no client");
}
BENCHMARK(BM_FramePushNoClient)->Unit(benchmark::kNanosecond);

void BM_FramePushClients(benchmark::State& state)
{
    push320(state, static_cast<int>(state.range(0)), 0);
    state.SetLabel("320x240 frame, two grey debug images, draining clients");
}
BENCHMARK(BM_FramePushClients)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FramePushClientsHeapBuffers(benchmark::State& state)
{
    push320(state, static_cast<int>(state.range(0)), 0, zusl::RecordPool::Buffers::Heap);
    state.SetLabel("320x240 frame, two grey debug images, draining clients, heap record buffers (as before)");
}
BENCHMARK(BM_FramePushClientsHeapBuffers)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FramePushStalledClient(benchmark::State& state)
{
    push320(state, 1, 1);
    state.SetLabel("320x240 frame, two grey debug images, one draining and one stalled client");
}
BENCHMARK(BM_FramePushStalledClient)->Unit(benchmark::kMicrosecond)->UseRealTime();

// range(0) clients, none reading (range(1) 0: their queues stay full, each
// push drops the oldest record; the send deadline is an hour, so that none
// fails), all draining with each frame pushed once the one before was sent
// (1: the clients keep up, as at a camera's rate), or all draining with the
// frames pushed back to back (2: the pumps' sends of earlier frames compete
// with the push for memory, and freed records leave pages to fault in again).
// range(2) 1: the clients' selections are distinct (see above).
void push640(benchmark::State& state, PushOnly* pushing, const char* label)
{
    const int clients = static_cast<int>(state.range(0));
    const int64_t mode = state.range(1);
    const bool distinct = state.range(2) != 0;
    const bool reading = mode != 0;
    zusl::NetStreamLimits limits;
    limits.sendDeadlineMs = 3600 * 1000;
    push(state, pushing, reading ? clients : 0, reading ? 0 : clients, benchFrame(640, 480, sevenImages()),
         distinct ? distinctSelections() : std::vector<zusl::Set<zutl::String>>{sevenImages()}, limits, mode == 1);
    const char* const peers[] = {"not reading, ", "draining, paced, ", "draining, back to back, "};
    state.SetLabel(std::string("640x480 frame, seven grey images (synthetic), clients of ") +
                   (distinct ? "distinct selections " : "one selection ") + peers[mode] + label);
}

// 1 and 8 clients of one selection, and 8 of distinct ones: paced, back to
// back, then not reading.
void push640Cases(benchmark::internal::Benchmark* b)
{
    for (int mode : {1, 2, 0}) {
        for (int clients : {1, 8})
            b->Args({clients, mode, 0});
        b->Args({8, mode, 1});
    }
    b->Unit(benchmark::kMicrosecond);
}

void BM_FramePush640(benchmark::State& state) { push640(state, new PushOnly(), "one encoding per selection"); }
BENCHMARK(BM_FramePush640)->Apply(push640Cases);

void BM_FramePush640HeapBuffers(benchmark::State& state)
{
    push640(state, new PushOnly(zusl::RecordPool::Buffers::Heap),
            "one encoding per selection, heap record buffers (as before)");
}
BENCHMARK(BM_FramePush640HeapBuffers)->Apply(push640Cases);

void BM_FramePush640PerClientEncoding(benchmark::State& state)
{
    push640(state, new PerClientEncoding(), "each encoding its own (as before)");
}
BENCHMARK(BM_FramePush640PerClientEncoding)->Apply(push640Cases);

// 8 clients that read nothing, each asking anew every `least` to `most`
// frames for a random set of the seven images (see above).
void push640Switching(benchmark::State& state, zusl::RecordPool::Buffers buffers, const char* label,
                      uint64_t least = 20, uint64_t most = 50)
{
    struct Client {
        uint64_t nextSwitch;
    };
    std::mt19937 rng(1);
    std::uniform_int_distribution<uint64_t> pause(least, most);
    std::uniform_int_distribution<unsigned> masks(0, 127);
    std::vector<Client> clients(8, Client{0});
    const BeforePush switchSelections = [&](PushOnly& service, uint64_t frame) {
        for (size_t i = 0; i < clients.size(); ++i) {
            if (frame < clients[i].nextSwitch)
                continue;
            const unsigned mask = masks(rng);
            zusl::Set<zutl::String> images;
            size_t bit = 0;
            for (const zutl::String& name : sevenImages()) {
                if ((mask >> bit++) & 1u)
                    images.insert(name);
            }
            service.setImages(i, images);
            clients[i].nextSwitch = frame + pause(rng);
        }
    };
    zusl::NetStreamLimits limits;
    limits.sendDeadlineMs = 3600 * 1000;
    push(state, new PushOnly(buffers), 0, static_cast<int>(clients.size()), benchFrame(640, 480, sevenImages()),
         {sevenImages()}, limits, false, switchSelections);
    state.SetLabel(std::string("640x480 frame, seven grey images (synthetic), 8 clients not reading, each asking "
                               "every ") +
                   std::to_string(least) + "-" + std::to_string(most) + " frames for a random set of them, " + label);
}

void BM_FramePush640Switching(benchmark::State& state)
{
    push640Switching(state, zusl::RecordPool::Buffers::Mapped, "free buffers resized");
}
BENCHMARK(BM_FramePush640Switching)->Unit(benchmark::kMicrosecond);

void BM_FramePush640SwitchingOneSizeBuffers(benchmark::State& state)
{
    push640Switching(state, zusl::RecordPool::Buffers::MappedOneSize,
                     "mapped buffers that keep their size (as before)");
}
BENCHMARK(BM_FramePush640SwitchingOneSizeBuffers)->Unit(benchmark::kMicrosecond);

void BM_FramePush640SwitchingHeapBuffers(benchmark::State& state)
{
    push640Switching(state, zusl::RecordPool::Buffers::Heap, "heap record buffers (as before)");
}
BENCHMARK(BM_FramePush640SwitchingHeapBuffers)->Unit(benchmark::kMicrosecond);

void BM_FramePush640SwitchingEveryFewFrames(benchmark::State& state)
{
    push640Switching(state, zusl::RecordPool::Buffers::Mapped, "free buffers resized", 1, 3);
}
BENCHMARK(BM_FramePush640SwitchingEveryFewFrames)->Unit(benchmark::kMicrosecond);

void BM_FramePush640SwitchingEveryFewFramesOneSizeBuffers(benchmark::State& state)
{
    push640Switching(state, zusl::RecordPool::Buffers::MappedOneSize, "mapped buffers that keep their size (as before)",
                     1, 3);
}
BENCHMARK(BM_FramePush640SwitchingEveryFewFramesOneSizeBuffers)->Unit(benchmark::kMicrosecond);

}  // namespace
