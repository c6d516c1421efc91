/*
 * Tests the video source base class through a fake that answers from a settings struct. It covers
 * interface lookup, the frame-size list built by halving, removal of URL parameters, image
 * delivery to a single listener, the stream description and validate. validate works on a fresh
 * instance from createInstance, so the fake copies its settings into each new instance. Error text
 * reaches validate through the LastError interface, which the fake offers only when that text is
 * set.
 */
#include "zuvl_VideoSource.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zuil_FlatImage.h"

using zuvl::Resolution;
using zuvl::VideoSource;

namespace {

// Settings shared by a fake source and the instances it creates.
struct FakeConfig {
    // Each flag chooses whether the matching fake call succeeds.
    bool acceptUri = true;
    bool openWorks = true;
    bool knowsSize = true;
    bool knowsRate = true;
    double fps = 12.5;
    zutl::String lastError;  // offered through LastError when not empty
    // When set, each close on any instance made from this config adds one, so a test can see that
    // validate closed the instance it opened.
    int* closes = nullptr;
};

// Also implements LastError so that the base class can ask it for error text.
class FakeSource : public VideoSource, public zupl::LastError {
public:
    explicit FakeSource(const FakeConfig& config) : mConfig(config)
    {
        mFrameSizes.insert(Resolution(320, 240));
        mFrameSizes.insert(Resolution(160, 120));
    }

    bool supports(const char* iid, zupl::Plugin** out) override
    {
        // Offers LastError only when error text is set; every other id goes to the base.
        if (!mConfig.lastError.empty() && zupl::isInterface(iid, zupl::LastError::kInterfaceId) && out) {
            *out = static_cast<zupl::LastError*>(this);
            return true;
        }
        return VideoSource::supports(iid, out);
    }
    // The new instance gets a copy of the config, including the closes pointer.
    zutl::SmartPtr<VideoSource> createInstance() const override
    {
        return zutl::SmartPtr<VideoSource>(new FakeSource(mConfig));
    }
    bool open(const zutl::ElapsedTime&) override { return mConfig.openWorks; }
    void close() override
    {
        if (mConfig.closes)
            ++*mConfig.closes;
    }
    bool start() override { return true; }
    bool stop() override { return true; }
    bool getFrameRate(double& fps) const override
    {
        fps = mConfig.fps;
        return mConfig.knowsRate;
    }
    bool getFrameSize(Resolution& size) const override
    {
        // Always reports 320x240 but returns the knowsSize flag, so a false result means the size
        // must not be used.
        size = Resolution(320, 240);
        return mConfig.knowsSize;
    }
    zutl::String getURI() const override { return mUri; }
    bool setURI(const char* uri) override
    {
        if (!mConfig.acceptUri)
            return false;
        mUri = uri;
        return true;
    }
    zutl::String getFriendlyName() const override { return "Fake camera"; }
    bool setFrameSize(const Resolution&) override { return true; }
    const zutl::String& getErrorText() const override { return mConfig.lastError; }

private:
    FakeConfig mConfig;
    zutl::String mUri;
};

class CountingListener : public zuvl::ImageListener {
public:
    // Keeps the last call's values so the test can check what sendImage passed on.
    void onImage(const zuil::ImageBase& image, const zutl::ElapsedTime& position,
                 const zusl::StringMap<zutl::String>& attributes, bool flag) override
    {
        ++calls;
        width = image.getWidth();
        ms = position.mMilliseconds;
        names = attributes.size();
        lastFlag = flag;
    }
    int calls = 0;
    uint32_t width = 0;
    int64_t ms = 0;
    size_t names = 0;
    bool lastFlag = false;
};

TEST(VideoSourceTest, AnswersItsInterfaceInAnyCase)
{
    FakeSource source{FakeConfig()};
    zupl::Plugin* out = nullptr;
    // The base answers its own interface id written in mixed letter case, and sets out to the
    // VideoSource base pointer.
    EXPECT_TRUE(source.supports("{9f146a5b-3fd1-4EF9-ba47-1ca07cd67a7b}", &out));
    EXPECT_EQ(static_cast<zupl::Plugin*>(static_cast<VideoSource*>(&source)), out);
    zupl::Plugin* untouched = nullptr;
    // The base alone fails for the LastError id and leaves out untouched, so only the fake's
    // override adds that interface.
    EXPECT_FALSE(source.VideoSource::supports(zupl::LastError::kInterfaceId, &untouched));
    EXPECT_EQ(nullptr, untouched);
}

TEST(VideoSourceTest, FrameSizesByHalving)
{
    struct Case {
        unsigned w, h;
        std::vector<Resolution> sizes;
    };
    // listFrameSizes adds the size halved k times for k = 0, 1, 2, and so on, while the width is
    // at least 160 or the height at least 120. So 100x120 stays, 159x119 gives nothing, and
    // 1280x720 stops at 160x90 because 80x45 fails both tests.
    const Case cases[] = {
        {640, 480, {Resolution(160, 120), Resolution(320, 240), Resolution(640, 480)}},
        {1280, 720, {Resolution(160, 90), Resolution(320, 180), Resolution(640, 360), Resolution(1280, 720)}},
        {176, 144, {Resolution(176, 144)}},
        {159, 119, {}},
        {160, 100, {Resolution(160, 100)}},
        {100, 120, {Resolution(100, 120)}},
        {0xFFFFFFFFu, 0, {}},
    };
    for (const Case& c : cases) {
        // The set starts with 1x1, and no result contains it, so the call replaces the set's
        // contents.
        std::set<Resolution> sizes{Resolution(1, 1)};
        VideoSource::listFrameSizes(c.w, c.h, sizes);
        if (c.w == 0xFFFFFFFFu) {
            // k = 0 .. 24, down to 255 wide (the full width wraps in the signed field).
            EXPECT_EQ(25u, sizes.size());
            EXPECT_EQ(1, sizes.count(Resolution(255, 0)));
            continue;
        }
        EXPECT_EQ(c.sizes, std::vector<Resolution>(sizes.begin(), sizes.end())) << c.w << "x" << c.h;
    }
}

TEST(VideoSourceTest, SanitizeRemovesPrefixedParameters)
{
    // sanitize drops parameters whose names begin with the first prefix unless they also begin
    // with the second. zu-keep survives, while zoom and xzu-a never match because the prefix must
    // start the name.
    const zutl::url url("rtsp://cam/stream?zu-a=1&zu-b=2&zu-keep=3&zoom=4&xzu-a=5");
    const zutl::String kept = VideoSource::sanitize(url, "zu", "zu-k");
    const zutl::url keptUrl(kept);
    EXPECT_EQ(3u, keptUrl.parameters.size());
    EXPECT_EQ(1u, keptUrl.parameters.count("zu-keep"));
    EXPECT_EQ(1u, keptUrl.parameters.count("zoom"));
    EXPECT_EQ(1u, keptUrl.parameters.count("xzu-a"));

    // With an empty second prefix nothing is exempt, so zu-keep is dropped as well; the host is
    // kept.
    const zutl::url plain(VideoSource::sanitize(url, "zu", ""));
    EXPECT_EQ(2u, plain.parameters.size());
    EXPECT_EQ(1u, plain.parameters.count("zoom"));
    EXPECT_EQ(5u, url.parameters.size());  // the given URL is unchanged
    EXPECT_EQ("cam", plain.host);
}

TEST(VideoSourceTest, SendImageReachesTheListenerOnly)
{
    FakeSource source{FakeConfig()};
    zuil::FlatImage<1> image;
    image.resize(7, 3);
    zusl::StringMap<zutl::String> attributes;
    attributes["a"] = "b";
    // With no listener set, sendImage still returns true and delivers nothing.
    EXPECT_TRUE(source.sendImage(image, zutl::ElapsedTime(40), attributes, true));

    CountingListener listener;
    // setCallback registers one listener, and passing null removes it; after that sendImage still
    // succeeds but calls nothing.
    EXPECT_TRUE(source.setCallback(&listener));
    EXPECT_TRUE(source.sendImage(image, zutl::ElapsedTime(40), attributes, true));
    EXPECT_EQ(1, listener.calls);
    EXPECT_EQ(7u, listener.width);
    EXPECT_EQ(40, listener.ms);
    EXPECT_EQ(1u, listener.names);
    EXPECT_TRUE(listener.lastFlag);

    EXPECT_TRUE(source.setCallback(nullptr));
    EXPECT_TRUE(source.sendImage(image, zutl::ElapsedTime(80), attributes, false));
    EXPECT_EQ(1, listener.calls);
}

TEST(VideoSourceTest, VideoInfoDescribesTheStream)
{
    FakeConfig config;
    FakeSource source(config);
    source.setURI("fake://one");
    // getVideoInfo takes the name and URI from the getters and width and height from getFrameSize.
    // It joins the frame-size set with "|" into resolutions and writes fps with six decimals.
    const zutl::ResourceInfo info = source.getVideoInfo();
    EXPECT_EQ("Fake camera", info.getFriendlyName());
    EXPECT_EQ("fake://one", info.getURL());
    EXPECT_EQ("320", info.getAttribute("width"));
    EXPECT_EQ("240", info.getAttribute("height"));
    EXPECT_EQ("160x120|320x240", info.getAttribute("resolutions"));
    EXPECT_EQ("12.500000", info.getAttribute("fps"));
    // The no-argument listFrameSizes returns the two sizes that the fake's constructor inserted.
    EXPECT_EQ(2u, source.listFrameSizes().size());

    config.knowsSize = false;
    config.knowsRate = false;
    FakeSource unknown(config);
    // When the size or the rate is unknown, those attributes are left out and read as empty.
    const zutl::ResourceInfo bare = unknown.getVideoInfo();
    EXPECT_EQ("", bare.getAttribute("width"));
    EXPECT_EQ("", bare.getAttribute("fps"));

    config.knowsRate = true;
    config.fps = 1e300;
    // A rate beyond the float range is written as the clamped value in fixed notation, not as
    // infinity.
    const zutl::ResourceInfo clamped = FakeSource(config).getVideoInfo();
    EXPECT_EQ("340282346638528859811704183484516925440.000000", clamped.getAttribute("fps"));
}

TEST(VideoSourceTest, ValidateReportsWhyAUriFails)
{
    FakeConfig refuse;
    refuse.acceptUri = false;
    zutl::ResourceInfo info("old", "old://");
    // When setURI refuses, validate returns false and sets error to this fixed text.
    EXPECT_FALSE(FakeSource(refuse).validate("bad://", info, zutl::ElapsedTime(100)));
    EXPECT_EQ("Invalid video uri.", info.getAttribute("error"));

    FakeConfig noOpen;
    noOpen.openWorks = false;
    zutl::ResourceInfo silent;
    // When open fails with no error text, error stays empty; once LastError has text, that text
    // becomes the error.
    EXPECT_FALSE(FakeSource(noOpen).validate("fake://x", silent, zutl::ElapsedTime(100)));
    EXPECT_EQ("", silent.getAttribute("error"));
    noOpen.lastError = "camera busy";
    EXPECT_FALSE(FakeSource(noOpen).validate("fake://x", silent, zutl::ElapsedTime(100)));
    EXPECT_EQ("camera busy", silent.getAttribute("error"));
}

TEST(VideoSourceTest, ValidateFillsTheInfoFromANewInstance)
{
    int closes = 0;
    FakeConfig config;
    config.closes = &closes;
    FakeSource source(config);
    zutl::ResourceInfo info("old", "old://");
    info.setAttribute("error", "stale");
    // validate sets the URI on a new instance, opens it, fills the info from it, clears the stale
    // error and closes it once; the source it was called on keeps its empty URI.
    EXPECT_TRUE(source.validate("fake://two", info, zutl::ElapsedTime(100)));
    EXPECT_EQ("fake://two", info.getURL());
    EXPECT_EQ("Fake camera", info.getFriendlyName());
    EXPECT_EQ("", info.getAttribute("error"));
    EXPECT_EQ("320", info.getAttribute("width"));
    EXPECT_EQ(1, closes);
    EXPECT_EQ("", source.getURI());  // the source itself is not opened
}

}  // namespace
