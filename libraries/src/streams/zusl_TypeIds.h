// The numeric type ids of every serialisable class of the system. Record
// streams tell records apart by them and store them in 16 bits. Several
// classes may share one id (derived commands and parameter sets answer their
// base's); containers derive theirs from their element's id.
#pragma once

#include <cstdint>

namespace zusl {
namespace TypeIds {

// Records, messages and application classes.
constexpr uint32_t EndOfFile = 1;
constexpr uint32_t FrameRequest = 2;
constexpr uint32_t Frame = 3;  // also ProcessFrame
constexpr uint32_t Object = 4;
constexpr uint32_t MemIOStream = 6;
constexpr uint32_t CameraMap = 10;
constexpr uint32_t Heartbeat = 11;
constexpr uint32_t Result = 12;
constexpr uint32_t Command = 13;  // also every derived command family
constexpr uint32_t ScoparaAddress = 20;
constexpr uint32_t CameraGroup = 21;
constexpr uint32_t MultiImage = 22;
constexpr uint32_t ObjectFeatures = 27;
constexpr uint32_t TrainingData = 28;
constexpr uint32_t ClassificationModel = 29;
constexpr uint32_t SvmModel = 30;
constexpr uint32_t CameraParams = 31;
constexpr uint32_t Ping = 35;
constexpr uint32_t ProcessParams = 37;  // also every derived parameter set
// The track-summary query that camera commands carry; these programs define
// it as an empty record, under an id no other record uses.
constexpr uint32_t SummaryQuery = 40;

// Core value types.
constexpr uint32_t String = 501;
constexpr uint32_t TimeStamp = 502;
constexpr uint32_t ElapsedTime = 503;
constexpr uint32_t Integer = 504;
constexpr uint32_t Double = 505;
constexpr uint32_t Buffer = 506;
constexpr uint32_t UUID = 507;

// Geometry and histograms (every coordinate type shares one id).
constexpr uint32_t BoundingBox = 601;
constexpr uint32_t Point2D = 602;
constexpr uint32_t Polygon2D = 603;
constexpr uint32_t Histogram = 604;
constexpr uint32_t ColorHistogram = 605;

// Images.
constexpr uint32_t ImageJPEG = 702;
constexpr uint32_t ImageRGB = 703;
constexpr uint32_t ImageYUV = 704;
constexpr uint32_t ImageGrey = 705;
constexpr uint32_t FlatImage = 706;  // also MaskImage
constexpr uint32_t ImagePNG = 707;

// Resource and video descriptions.
constexpr uint32_t ResourceInfo = 814;
constexpr uint32_t Resolution = 815;

// Events and event rules.
constexpr uint32_t Event = 1001;
constexpr uint32_t EventSpy = 1002;
constexpr uint32_t EventSpyFactory = 1003;
constexpr uint32_t DirectionSpy = 1004;
constexpr uint32_t PerimeterSpy = 1005;
constexpr uint32_t IdleSpy = 1006;
constexpr uint32_t TripbeamSpy = 1008;
constexpr uint32_t ActivitySpy = 1009;
constexpr uint32_t ObjectSpy = 1011;
constexpr uint32_t AssetRemovedSpy = 1012;
constexpr uint32_t OpticalFlowSpy = 1014;
constexpr uint32_t EnterExitSpy = 1017;
constexpr uint32_t CrowdDensitySpy = 1018;
constexpr uint32_t SpeedSpy = 1019;
constexpr uint32_t FrameEventSpy = 1020;
constexpr uint32_t ExternalEventSpy = 1022;
constexpr uint32_t ProfileSpy = 1026;

// The largest element id above; container ids add it to their base.
constexpr uint32_t LargestElementId = ProfileSpy;

// Containers: base + element (value) id.
constexpr uint32_t ListBase = 5000;
constexpr uint32_t SetBase = 10000;
constexpr uint32_t StringMapBase = 15000;
constexpr uint32_t IntMapBase = 20000;

constexpr uint32_t listOf(uint32_t elementId) { return ListBase + elementId; }
constexpr uint32_t setOf(uint32_t elementId) { return SetBase + elementId; }
constexpr uint32_t stringMapOf(uint32_t valueId) { return StringMapBase + valueId; }
constexpr uint32_t intMapOf(uint32_t valueId) { return IntMapBase + valueId; }

// Container instances of the system.
constexpr uint32_t FrameList = listOf(Frame);                                        // 5003
constexpr uint32_t ScoparaAddressList = listOf(ScoparaAddress);                      // 5020
constexpr uint32_t ObjectFeaturesList = listOf(ObjectFeatures);                      // 5027
constexpr uint32_t TrainingDataList = listOf(TrainingData);                          // 5028
constexpr uint32_t ProcessParamsList = listOf(ProcessParams);                        // 5037
constexpr uint32_t StringList = listOf(String);                                      // 5501
constexpr uint32_t IntegerList = listOf(Integer);                                    // 5504
constexpr uint32_t Polygon2DList = listOf(Polygon2D);                                // 5603
constexpr uint32_t FlatImageList = listOf(FlatImage);                                // 5706
constexpr uint32_t EventList = listOf(Event);                                        // 6001
constexpr uint32_t EventSpyFactoryList = listOf(EventSpyFactory);                    // 6003
constexpr uint32_t StringSet = setOf(String);                                        // 10501
constexpr uint32_t IntegerSet = setOf(Integer);                                      // 10504
constexpr uint32_t BoundingBoxSet = setOf(BoundingBox);                              // 10601
constexpr uint32_t ResolutionSet = setOf(Resolution);                                // 10815
constexpr uint32_t MultiImageStringMap = stringMapOf(MultiImage);                    // 15022
constexpr uint32_t ClassificationModelStringMap = stringMapOf(ClassificationModel);  // 15029
constexpr uint32_t StringStringMap = stringMapOf(String);                            // 15501
constexpr uint32_t IntegerStringMap = stringMapOf(Integer);                          // 15504
constexpr uint32_t DoubleStringMap = stringMapOf(Double);                            // 15505
constexpr uint32_t UUIDStringMap = stringMapOf(UUID);                                // 15507
constexpr uint32_t BoundingBoxStringMap = stringMapOf(BoundingBox);                  // 15601
constexpr uint32_t CameraParamsStringMap = stringMapOf(CameraParams);                // 15031
constexpr uint32_t FrameIntMap = intMapOf(Frame);                                    // 20003
constexpr uint32_t ObjectIntMap = intMapOf(Object);                                  // 20004
constexpr uint32_t StringIntMap = intMapOf(String);                                  // 20501
constexpr uint32_t ElapsedTimeIntMap = intMapOf(ElapsedTime);                        // 20503

// Record forms store ids in 16 bits: every container id, of any element
// above, must fit.
static_assert(intMapOf(LargestElementId) <= 0xFFFF, "container type ids must fit 16 bits");
static_assert(SummaryQuery <= LargestElementId, "a record id must lie below the container ranges");
static_assert(ListBase + LargestElementId < SetBase && SetBase + LargestElementId < StringMapBase &&
                  StringMapBase + LargestElementId < IntMapBase,
              "container id ranges must not overlap");
static_assert(FrameList <= 0xFFFF && ScoparaAddressList <= 0xFFFF && ObjectFeaturesList <= 0xFFFF &&
                  TrainingDataList <= 0xFFFF && ProcessParamsList <= 0xFFFF && StringList <= 0xFFFF &&
                  IntegerList <= 0xFFFF && Polygon2DList <= 0xFFFF && FlatImageList <= 0xFFFF && EventList <= 0xFFFF &&
                  EventSpyFactoryList <= 0xFFFF && StringSet <= 0xFFFF && IntegerSet <= 0xFFFF &&
                  BoundingBoxSet <= 0xFFFF && ResolutionSet <= 0xFFFF && MultiImageStringMap <= 0xFFFF &&
                  ClassificationModelStringMap <= 0xFFFF && StringStringMap <= 0xFFFF && IntegerStringMap <= 0xFFFF &&
                  DoubleStringMap <= 0xFFFF && UUIDStringMap <= 0xFFFF && CameraParamsStringMap <= 0xFFFF &&
                  BoundingBoxStringMap <= 0xFFFF && FrameIntMap <= 0xFFFF && ObjectIntMap <= 0xFFFF &&
                  StringIntMap <= 0xFFFF && ElapsedTimeIntMap <= 0xFFFF,
              "container type ids must fit 16 bits");

}  // namespace TypeIds
}  // namespace zusl
