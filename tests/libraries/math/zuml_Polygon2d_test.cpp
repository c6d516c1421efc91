/*
 * Checks Polygon2D's binary form: a 4-byte header, which the tests treat as a 2-byte value size
 * and a 2-byte vertex count, followed by each vertex's Point2D form. It also covers how failed
 * reads leave the polygon, the 65535-vertex cap, the XML forms, containment, the three-vertex
 * minimum for contains, getSegments and boundingbox, conversions between coordinate types and the
 * wrapping iterator. poly adds vertices in the order given, and kSquare is the 10 by 10 square
 * shared by the containment cases.
 */
#include "zuml_Polygon2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "zu_test_support.h"
#include "zutl_Exception.h"

namespace {

template <class T>
zuml::Polygon2D<T> poly(std::initializer_list<std::pair<T, T>> vertices)
{
    zuml::Polygon2D<T> p;
    for (const auto& v : vertices)
        p.addVertex(v.first, v.second);
    return p;
}

template <class T>
std::vector<uint8_t> bytesOf(const zuml::Polygon2D<T>& p)
{
    std::vector<uint8_t> out(p.getBinLength());
    EXPECT_EQ(out.size(), p.toBin(out.data()));
    return out;
}

std::string tailOf(const zutl::Exception& e)
{
    const std::string m = e.what();
    const size_t p = m.find("): ");
    return p == std::string::npos ? m : m.substr(p + 3);
}

const zuml::Polygon2D<int> kSquare = poly<int>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});

}  // namespace

TEST(ZumlPolygon2D, BinaryFormsAndLengths)
{
    // Three float vertices of 12 bytes each after the 4-byte header make 40 bytes, three doubles
    // at 20 each make 64, and an empty int polygon is the header alone.
    const auto f = poly<float>({{0.1f, 0.2f}, {0.9f, 0.2f}, {0.5f, 0.8f}});
    const auto fb = bytesOf(f);
    EXPECT_EQ(40u, fb.size());
    ZU_EXPECT_GOLDEN("zuml_Polygon2D_float.bin", fb);
    const auto d = poly<double>({{1, 2}, {3, 4}, {5, 6}});
    EXPECT_EQ(64u, bytesOf(d).size());
    ZU_EXPECT_GOLDEN("zuml_Polygon2D_double.bin", bytesOf(d));
    const auto e = bytesOf(zuml::Polygon2D<int>());
    EXPECT_EQ((std::vector<uint8_t>{4, 0, 0, 0}), e);
    EXPECT_EQ(603u, f.getTypeId());
    EXPECT_EQ("zuml_Polygon", f.getTypeName());

    zuml::Polygon2D<float> back = poly<float>({{7, 7}});
    EXPECT_EQ(40u, back.fromBin(fb.data(), static_cast<uint32_t>(fb.size())));
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ(0.5f, back[2].x);
    EXPECT_EQ(0.8f, back[2].y);
}

TEST(ZumlPolygon2D, ReadingAnEmptyFormGivesAnEmptyPolygon)
{
    // The reader consumes just the 4-byte header, ignoring the trailing byte, and drops the vertex
    // the polygon held before.
    const std::vector<uint8_t> bytes = {4, 0, 0, 0, 0xEE};
    auto p = poly<int>({{1, 1}});
    EXPECT_EQ(4u, p.fromBin(bytes.data(), 5));
    EXPECT_TRUE(p.empty());
}

TEST(ZumlPolygon2D, TruncatedFormThrowsAndKeepsTheVerticesRead)
{
    auto five = bytesOf(poly<int>({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    zuml::Polygon2D<int> p;
    // 4 + 2 * 12 = 28 bytes hold two whole vertices. Five more bytes give only part of a third,
    // which throws while the two already read stay.
    const uint32_t twoVertices = 4 + 2 * 12;
    try {
        p.fromBin(five.data(), twoVertices + 5);
        FAIL();
    } catch (const zutl::Exception& e) {
        EXPECT_STREQ("zusl::Serializable::fromBin() - Failed!", e.what());
    }
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(2, p[1].x);
    EXPECT_THROW(p.fromBin(five.data(), 3), zutl::Exception);
}

TEST(ZumlPolygon2D, HostileCountDoesNotReserveBeyondTheBytesGiven)
{
    // The header claims 65535 vertices, 786420 bytes of them, with no vertex bytes behind it; the
    // read must throw and add nothing.
    std::vector<uint8_t> bytes = {4, 0, 0xFF, 0xFF};
    zuml::Polygon2D<int> p;
    EXPECT_THROW(p.fromBin(bytes.data(), 4), zutl::Exception);
    EXPECT_TRUE(p.empty());
}

TEST(ZumlPolygon2D, WrongValueSizesAreRefused)
{
    auto bytes = bytesOf(poly<double>({{1, 2}, {3, 4}, {5, 6}}));
    auto p = poly<int>({{1, 1}});
    try {
        // The double form's value size, 8, is refused before any vertex is read, so the polygon's
        // own vertex survives.
        p.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size()));
        FAIL();
    } catch (const zutl::Exception& e) {
        EXPECT_EQ("zuml::Polygon2D::fromBin( .. ) - size of value_type is incorrect", tailOf(e));
    }
    EXPECT_EQ(1u, p.size());  // unchanged

    // A vertex whose own value size is wrong throws the point's message.
    auto ib = bytesOf(poly<int>({{1, 1}, {2, 2}, {3, 3}}));
    // Offset 16 is the first byte of the second vertex's point form (4 header bytes plus one
    // 12-byte vertex), so that point now claims 8-byte values.
    ib[4 + 12] = 8;
    try {
        p.fromBin(ib.data(), static_cast<uint32_t>(ib.size()));
        FAIL();
    } catch (const zutl::Exception& e) {
        EXPECT_EQ("zuml::Point2D::fromBin( .. ) - size of value_type is incorrect", tailOf(e));
    }
    EXPECT_EQ(1u, p.size());
}

TEST(ZumlPolygon2D, MoreThan65535VerticesWriteAConsistentForm)
{
    zuml::Polygon2D<int> big;
    // 65539 vertices exceed what the 2-byte count can hold. The form written carries 65535 of them
    // with a matching length, so reading it back consumes every byte.
    for (int i = 0; i < 65536 + 3; ++i)
        big.addVertex(i, -i);
    const auto bytes = bytesOf(big);
    EXPECT_EQ(4u + 65535u * 12u, bytes.size());
    zuml::Polygon2D<int> back;
    EXPECT_EQ(bytes.size(), back.fromBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(65535u, back.size());
}

TEST(ZumlPolygon2D, XmlForms)
{
    const auto p = poly<int>({{1, 2}, {3, 4}});
    EXPECT_EQ("<zuml_Polygon><zuml_Point2D x=\"1\" y=\"2\" /><zuml_Point2D x=\"3\" y=\"4\" /></zuml_Polygon>",
              p.toXML());
    EXPECT_EQ("<z><v x=\"1\" y=\"2\" /><v x=\"3\" y=\"4\" /></z>", p.toXML("z", "v"));
    EXPECT_EQ("", p.toXML(nullptr));
    auto q = poly<int>({{1, 2}});
    // This reader answers true yet leaves the polygon empty, losing the vertex it held.
    EXPECT_TRUE(q.fromXML("<zuml_Polygon><zuml_Point2D x=\"1\" y=\"2\" /></zuml_Polygon>"));
    EXPECT_TRUE(q.empty());  // null iterator: no children
}

TEST(ZumlPolygon2D, ContainsOnTheSquare)
{
    struct Case {
        int x, y;
        bool in;
    };
    // Points on the left, bottom and right edges count as inside, (0, 0) and (10, 5) among them,
    // while the top edge and the (10, 10) corner count as outside.
    const Case cases[] = {
        {5, 5, true},   {0, 5, true},    {10, 5, true},  {0, 0, true},   {5, 0, true},
        {5, 10, false}, {10, 10, false}, {11, 5, false}, {-1, 5, false}, {5, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.in, kSquare.contains(c.x, c.y)) << c.x << "," << c.y;
    const auto u = zuml::Polygon2D<unsigned>(zuml::Polygon2D<float>(poly<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}})));
    EXPECT_TRUE(u.contains(5u, 5u));
    EXPECT_FALSE(u.contains(11u, 5u));
}

TEST(ZumlPolygon2D, FewerThanThreeVerticesThrow)
{
    const auto two = poly<int>({{0, 0}, {5, 5}});
    struct Case {
        const char* text;
        void (*call)(const zuml::Polygon2D<int>&);
    };
    // Captureless lambdas convert to Case's plain function pointer. Each located message must name
    // the zuml_Polygon2d source ahead of the "): " where tailOf cuts.
    const Case cases[] = {
        {"zuml::Polygon2D::contains() - invalid polygon", [](const zuml::Polygon2D<int>& p) { p.contains(1, 1); }},
        {"zuml::Polygon2D::getSegments() - invalid polygon",
         [](const zuml::Polygon2D<int>& p) {
             std::list<zuml::LineSegment2D<int>> s;
             p.getSegments(s);
         }},
        {"zuml::Polygon2D::boundingbox() - invalid polygon", [](const zuml::Polygon2D<int>& p) { p.boundingbox(); }},
    };
    for (const Case& c : cases) {
        try {
            c.call(two);
            ADD_FAILURE() << c.text;
        } catch (const zutl::Exception& e) {
            EXPECT_EQ(c.text, tailOf(e));
            EXPECT_NE(std::string::npos, std::string(e.what()).find("zuml_Polygon2d ("));
        }
    }
}

TEST(ZumlPolygon2D, SegmentsRunInVertexOrderAndReplaceTheList)
{
    const auto tri = poly<int>({{0, 0}, {4, 0}, {0, 3}});
    std::list<zuml::LineSegment2D<int>> segs;
    // A stale segment goes in first, so the size check shows that getSegments clears the list
    // before filling it.
    segs.push_back(zuml::LineSegment2D<int>(zuml::Point2D<int>(9, 9), zuml::Point2D<int>(9, 9)));
    tri.getSegments(segs);
    ASSERT_EQ(3u, segs.size());
    const int want[3][4] = {{0, 0, 4, 0}, {4, 0, 0, 3}, {0, 3, 0, 0}};
    int i = 0;
    for (const auto& s : segs) {
        EXPECT_EQ(want[i][0], s.a.x);
        EXPECT_EQ(want[i][1], s.a.y);
        EXPECT_EQ(want[i][2], s.b.x);
        EXPECT_EQ(want[i][3], s.b.y);
        ++i;
    }
}

TEST(ZumlPolygon2D, BoundingBoxIsTheExtremeDifferences)
{
    // x and y are the smallest coordinates, and width and height are the spans between the
    // extremes: 7 - 2 = 5 and 9 - 3 = 6.
    const auto b = poly<int>({{2, 3}, {7, 3}, {7, 9}}).boundingbox();
    EXPECT_EQ(2, b.x);
    EXPECT_EQ(3, b.y);
    EXPECT_EQ(5, b.width);
    EXPECT_EQ(6, b.height);
}

TEST(ZumlPolygon2D, BuiltFromABox)
{
    const zuml::Polygon2D<float> p(zuml::BoundingBox<float>(1, 2, 3, 4));
    ASSERT_EQ(4u, p.size());
    // The box (1, 2, 3, 4) is read as x, y, width, height, giving corners in order from (1, 2)
    // round to (1, 6).
    const float want[4][2] = {{1, 2}, {4, 2}, {4, 6}, {1, 6}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(want[i][0], p[i].x);
        EXPECT_EQ(want[i][1], p[i].y);
    }
}

TEST(ZumlPolygon2D, ConversionsRoundWidenAndResize)
{
    // Conversion rounds each coordinate as roundCoordinate does: 2.5 and -2.5 go to 3 and -3,
    // 3.0e9 saturates, and NaN and 0.49 both give 0. An unsigned target clamps -2.5 to 0, and a
    // double target keeps 2.5.
    const auto f = poly<float>({{2.5f, -2.5f}, {3.0e9f, std::nanf("")}, {0.49f, 1.0f}});
    const zuml::Polygon2D<int> i(f);
    ASSERT_EQ(3u, i.size());
    EXPECT_EQ(3, i[0].x);
    EXPECT_EQ(-3, i[0].y);
    EXPECT_EQ(2147483647, i[1].x);
    EXPECT_EQ(0, i[1].y);  // NaN
    EXPECT_EQ(0, i[2].x);
    const zuml::Polygon2D<unsigned> u(f);
    EXPECT_EQ(0u, u[0].y);
    const zuml::Polygon2D<double> d(f);
    EXPECT_EQ(2.5, d[0].x);

    zuml::Polygon2D<int> target = poly<int>({{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}});
    // Assigning a two-vertex double polygon replaces all five vertices, with 1.5 and 2.49 rounding
    // to 2 and -0.5 to -1.
    target = poly<double>({{1.5, 2.49}, {-0.5, 7}});
    ASSERT_EQ(2u, target.size());
    EXPECT_EQ(2, target[0].x);
    EXPECT_EQ(2, target[0].y);
    EXPECT_EQ(-1, target[1].x);

    // Braces stop this from parsing as a function declaration, which parentheses around the
    // temporary would produce.
    const zuml::Polygon2D<int> empty{zuml::Polygon2D<float>()};
    EXPECT_TRUE(empty.empty());
}

TEST(ZumlPolygon2D, CircularIteratorWrapsAndRefusesAnEmptyPolygon)
{
    const auto tri = poly<int>({{1, 0}, {2, 0}, {3, 0}});
    auto it = tri.begin();
    EXPECT_EQ(1, it->x);
    ++it;
    ++it;
    EXPECT_EQ(3, (*it).x);
    ++it;
    EXPECT_EQ(1, it->x);
    const zuml::Polygon2D<int> none;
    auto e = none.begin();
    try {
        ++e;
        FAIL();
    } catch (const zutl::Exception& ex) {
        EXPECT_EQ("zuml::Polygon2D::const_iterator::operator++() - iterator pointing to an invalid polygon",
                  tailOf(ex));
    }
}

// Random forms, each in a buffer of exactly its length (so AddressSanitizer
// sees any read past it): a reader answers at most the length or throws
// zutl::Exception, nothing else.
TEST(ZumlPolygon2D, RandomFormsAreReadWithinTheirLengthOrRefused)
{
    // A fixed seed gives the same 2000 forms on every run, each 0 to 63 bytes long.
    std::mt19937 rng(3);
    for (int round = 0; round < 2000; ++round) {
        const size_t n = rng() % 64;
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(rng());
        // Once past the value-size check, these forms reach the count and vertex reads.
        if (n >= 2 && round % 2 == 0) {
            bytes[0] = 4;  // a valid value size half of the time
            bytes[1] = 0;
        }
        zuml::Polygon2D<float> p;
        try {
            EXPECT_LE(p.fromBin(bytes.data(), static_cast<uint32_t>(n)), n);
        } catch (const zutl::Exception&) {
        }
    }
}
