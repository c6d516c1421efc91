/*
 * Keeps one trained LIBSVM machine in vectors owned by this object, while the svm_model record
 * only points into them. SetModel, fromBin, copy assignment and deInitModel each build a complete
 * temporary SvmModel and then swap it in, so a throw part way through leaves the current model as
 * it was. allocate sizes the vectors from counts already placed in mModel and mFeatureCount.
 * relink must then run, and must also run after any copy, so the record points at this object's
 * buffers. toBin, getBinLength and fromBin all walk the same field order, so a change to one must
 * be made in all three.
 */
#include "SvmModel.h"

#include <cmath>
#include <utility>

#include "zusl_BinReader.h"
#include "zusl_ByteOrder.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace {

// Fields of the form between the name and the support vectors.
const uint32_t kHeaderLength = 21;
// Worked sizes: the parameters are 3 i32 (12 bytes) plus 5 f64 (40), giving 52. The weight block
// is 2 i32 plus 2 f64, giving 24. The tail is 2 f64 plus one i32, giving 20. The header is the
// valid byte plus five i32, so 1 + 20 = 21.
const uint64_t kParameterLength = 52;      // machine, kernel, degree, gamma, coef0, cache, eps, C
const uint64_t kWeightLength = 24;         // two labels, two weights
const uint64_t kTailParameterLength = 20;  // nu, p, shrinking

// Clamps negative counts from a form or a source record to 0, so a negative L or K sizes arrays as
// empty instead of wrapping to a huge unsigned count.
uint64_t positive(int64_t v) { return v > 0 ? static_cast<uint64_t>(v) : 0; }

// Counts the one-against-one class pairs, which is the length of rho, probA and probB. K = 2 gives
// 1 and K = 3 gives 3; fewer than two classes give 0.
uint64_t pairCount(int32_t classes)
{
    return classes > 1 ? static_cast<uint64_t>(classes) * static_cast<uint64_t>(classes - 1) / 2 : 0;
}

// Sequential little-endian writer and reader over a checked span.
struct Writer {
    // Writer does no bounds checking, so out must already hold getBinLength() bytes.
    unsigned char* out;
    uint32_t pos;
    void i32(int32_t v)
    {
        zusl::putI32(out + pos, v);
        pos += 4;
    }
    void f64(double v)
    {
        zusl::putF64(out + pos, v);
        pos += 8;
    }
};

struct Reader {
    const unsigned char* data;
    uint32_t length;
    uint32_t pos;
    // Each read first asks needBytes whether the bytes remain past pos, so a short buffer is
    // caught before the value is fetched.
    int32_t i32()
    {
        zusl::needBytes(length, pos, 4);
        const int32_t v = zusl::getI32(data + pos);
        pos += 4;
        return v;
    }
    double f64()
    {
        zusl::needBytes(length, pos, 8);
        const double v = zusl::getF64(data + pos);
        pos += 8;
        return v;
    }
};

// Every rejected form raises the same exception. Reads go into a temporary model, so this object
// is not yet touched when it is thrown.
[[noreturn]] void refuse() { throw zutl::Exception(zusl::kFromBinFailed); }

bool finite(const std::vector<double>& values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

}  // namespace

// mModel() value-initialises the record, so every count starts at 0 and every pointer at null,
// which allocate and relink rely on for a model without data.
SvmModel::SvmModel(const zutl::String& name) : mName(name), mFeatureCount(0), mModel(), mValid(false) {}

SvmModel::SvmModel(const svm_model& source, const std::vector<svm_range>& ranges, const zutl::String& name)
    : SvmModel(name)
{
    SetModel(source, ranges, name);
}

// The pointer vectors are sized, not copied, because other's pointers lead into other's buffers.
// relink then fills them from this object's mNodes and mCoef and repoints the copied record.
SvmModel::SvmModel(const SvmModel& other)
    : zusl::Serializable(),
      mName(other.mName),
      mFeatureCount(other.mFeatureCount),
      mRanges(other.mRanges),
      mModel(other.mModel),
      mValid(other.mValid),
      mNodes(other.mNodes),
      mRows(other.mRows.size()),
      mCoef(other.mCoef),
      mCoefRows(other.mCoefRows.size()),
      mRho(other.mRho),
      mProbA(other.mProbA),
      mProbB(other.mProbB),
      mLabel(other.mLabel),
      mSVCount(other.mSVCount),
      mWeightLabel(other.mWeightLabel),
      mWeight(other.mWeight)
{
    relink();
}

SvmModel& SvmModel::operator=(const SvmModel& other)
{
    if (this == &other)
        return *this;
    // Built aside first: a failed allocation leaves this model as it was.
    SvmModel copy = other.mValid ? SvmModel(other) : SvmModel(other.mName);
    swapWith(copy);
    return *this;
}

SvmModel::~SvmModel() {}

uint32_t SvmModel::getTypeId() const { return zusl::TypeIds::SvmModel; }

std::string SvmModel::getTypeName() const { return "SvmModel"; }

std::string SvmModel::toXML() const { return toXML("SvmModel"); }

std::string SvmModel::toXML(const char*) const { return std::string(); }

bool SvmModel::fromXML(const char*) { return false; }

void SvmModel::swapWith(SvmModel& other)
{
    // Vectors keep their buffers when swapped, so the machine records stay
    // pointing at the arrays they travel with.
    mName.swap(other.mName);
    std::swap(mFeatureCount, other.mFeatureCount);
    mRanges.swap(other.mRanges);
    std::swap(mModel, other.mModel);
    std::swap(mValid, other.mValid);
    mNodes.swap(other.mNodes);
    mRows.swap(other.mRows);
    mCoef.swap(other.mCoef);
    mCoefRows.swap(other.mCoefRows);
    mRho.swap(other.mRho);
    mProbA.swap(other.mProbA);
    mProbB.swap(other.mProbB);
    mLabel.swap(other.mLabel);
    mSVCount.swap(other.mSVCount);
    mWeightLabel.swap(other.mWeightLabel);
    mWeight.swap(other.mWeight);
}

void SvmModel::allocate()
{
    // Example: F = 3, L = 10, K = 2 with probability on gives 40 nodes, 10 row pointers, 1
    // coefficient row of 10, 1 rho, 1 probA, 1 probB, 2 labels and 2 counts.
    const uint64_t rowNodes = positive(static_cast<int64_t>(mFeatureCount) + 1);
    const uint64_t l = positive(mModel.l);
    const uint64_t k = positive(mModel.nr_class);
    const uint64_t coefRows = positive(static_cast<int64_t>(mModel.nr_class) - 1);
    const uint64_t pairs = pairCount(mModel.nr_class);
    mRanges.assign(positive(mFeatureCount), svm_range{0, 0, 0});
    mNodes.assign(l * rowNodes, svm_node{0, 0.0});
    mRows.assign(l, nullptr);
    mCoef.assign(coefRows * l, 0.0);
    mCoefRows.assign(coefRows, nullptr);
    mRho.assign(pairs, 0.0);
    mProbA.assign(mModel.param.probability != 0 ? pairs : 0, 0.0);
    mProbB.assign(mModel.param.probability != 0 ? pairs : 0, 0.0);
    mLabel.assign(k, 0);
    mSVCount.assign(k, 0);
    // The weight arrays get two slots whenever the weight count is non-zero, whatever its value.
    mWeightLabel.assign(mModel.param.nr_weight != 0 ? 2 : 0, 0);
    mWeight.assign(mModel.param.nr_weight != 0 ? 2 : 0, 0.0);
}

void SvmModel::relink()
{
    // The row width is recovered from the sizes allocate gave (40 nodes / 10 rows = 4), so relink
    // works the same after allocate or after a copy.
    const size_t rowNodes = mRows.empty() ? 0 : mNodes.size() / mRows.size();
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i] = rowNodes != 0 ? &mNodes[i * rowNodes] : nullptr;
    const size_t coefLength = mCoefRows.empty() ? 0 : mCoef.size() / mCoefRows.size();
    for (size_t i = 0; i < mCoefRows.size(); ++i)
        mCoefRows[i] = coefLength != 0 ? &mCoef[i * coefLength] : nullptr;
    // Empty vectors map to null rather than to whatever data() returns, so the record of a model
    // without data holds no pointers.
    auto ptr = [](auto& v) { return v.empty() ? nullptr : v.data(); };
    mModel.SV = ptr(mRows);
    mModel.sv_coef = ptr(mCoefRows);
    mModel.rho = ptr(mRho);
    mModel.probA = ptr(mProbA);
    mModel.probB = ptr(mProbB);
    // No support-vector index array is kept, so this field is always null.
    mModel.sv_indices = nullptr;
    mModel.label = ptr(mLabel);
    mModel.nSV = ptr(mSVCount);
    mModel.param.weight_label = ptr(mWeightLabel);
    mModel.param.weight = ptr(mWeight);
}

bool SvmModel::initModel()
{
    allocate();
    relink();
    return true;
}

bool SvmModel::deInitModel()
{
    if (!mValid)
        return false;
    // The old arrays leave with the temporary when it goes out of scope; only the name is carried
    // over.
    SvmModel empty(mName);
    swapWith(empty);
    return true;
}

bool SvmModel::SetModel(const svm_model& source, const std::vector<svm_range>& ranges, const zutl::String& name)
{
    SvmModel m(name);
    // The feature count comes from the ranges, not from the source. Each source row must therefore
    // hold ranges.size() + 1 nodes, and the source must hold L rows and K - 1 coefficient rows of
    // L.
    m.mFeatureCount = static_cast<int32_t>(ranges.size());
    m.mModel.param = source.param;
    m.mModel.nr_class = source.nr_class;
    m.mModel.l = source.l;
    m.initModel();
    m.mRanges = ranges;
    // Weights are copied only when the source has both arrays; otherwise the two slots allocate
    // made stay zero.
    if (source.param.nr_weight != 0 && source.param.weight_label != nullptr && source.param.weight != nullptr) {
        for (int i = 0; i < 2; ++i) {
            m.mWeightLabel[i] = source.param.weight_label[i];
            m.mWeight[i] = source.param.weight[i];
        }
    }
    const size_t rowNodes = ranges.size() + 1;
    for (size_t i = 0; i < m.mRows.size(); ++i)
        for (size_t j = 0; j < rowNodes; ++j)
            m.mRows[i][j] = source.SV[i][j];
    for (size_t r = 0; r < m.mCoefRows.size(); ++r)
        for (size_t i = 0; i < m.mRows.size(); ++i)
            m.mCoefRows[r][i] = source.sv_coef[r][i];
    for (size_t i = 0; i < m.mRho.size(); ++i)
        m.mRho[i] = source.rho[i];
    // allocate sized probA and probB from the probability flag. They are filled only when the
    // source carries both arrays, and stay zero otherwise.
    if (source.probA != nullptr && source.probB != nullptr) {
        for (size_t i = 0; i < m.mProbA.size(); ++i) {
            m.mProbA[i] = source.probA[i];
            m.mProbB[i] = source.probB[i];
        }
    }
    // A missing label or nSV array in the source leaves zeros in its place.
    for (size_t i = 0; i < m.mLabel.size(); ++i) {
        m.mLabel[i] = source.label != nullptr ? source.label[i] : 0;
        m.mSVCount[i] = source.nSV != nullptr ? source.nSV[i] : 0;
    }
    m.mModel.free_sv = source.free_sv;
    m.mValid = true;
    swapWith(m);
    return true;
}

uint32_t SvmModel::getBinLength() const
{
    // Example: F = 3, L = 10, K = 2, P = 1, W = 0 gives 21 + 36 ranges + 52 + 20 + 480 nodes + 80
    // coefficients + 8 rho + 16 probabilities + 16 labels and counts + 4 free flag, which is 733
    // bytes plus the name. The sum is kept in 64 bits and cut to 32 bits on return.
    uint64_t n = kHeaderLength + mName.getBinLength() + 12u * mRanges.size() + kParameterLength +
                 (mModel.param.nr_weight != 0 ? kWeightLength : 0) + kTailParameterLength +
                 12u * static_cast<uint64_t>(mNodes.size()) + 8u * mCoef.size() + 8u * mRho.size() +
                 8u * (mProbA.size() + mProbB.size()) + 4u * (mLabel.size() + mSVCount.size()) + 4u;
    return static_cast<uint32_t>(n);
}

uint32_t SvmModel::toBin(unsigned char* out) const
{
    const svm_parameter& p = mModel.param;
    // The valid byte leads and the writer starts at offset 1, so the five header integers end at
    // byte 21.
    out[0] = mValid ? 1 : 0;
    Writer w{out, 1};
    w.i32(mFeatureCount);
    w.i32(p.nr_weight);
    w.i32(p.probability);
    w.i32(mModel.nr_class);
    w.i32(mModel.l);
    // The name writes its own form and returns its length, which advances the writer.
    w.pos += mName.toBin(out + w.pos);
    for (const svm_range& r : mRanges) {
        w.i32(r.id);
        w.i32(r.min);
        w.i32(r.max);
    }
    w.i32(p.svm_type);
    w.i32(p.kernel_type);
    w.i32(p.degree);
    w.f64(p.gamma);
    w.f64(p.coef0);
    w.f64(p.cache_size);
    w.f64(p.eps);
    w.f64(p.C);
    // The weight block appears only with a non-zero weight count, which matches fromBin's test on
    // the same field.
    if (p.nr_weight != 0) {
        for (int label : mWeightLabel)
            w.i32(label);
        for (double weight : mWeight)
            w.f64(weight);
    }
    w.f64(p.nu);
    w.f64(p.p);
    w.i32(p.shrinking);
    for (const svm_node& node : mNodes) {
        w.i32(node.index);
        w.f64(node.value);
    }
    for (double v : mCoef)
        w.f64(v);
    for (double v : mRho)
        w.f64(v);
    for (double v : mProbA)
        w.f64(v);
    for (double v : mProbB)
        w.f64(v);
    for (int v : mLabel)
        w.i32(v);
    for (int v : mSVCount)
        w.i32(v);
    w.i32(mModel.free_sv);
    return w.pos;
}

uint32_t SvmModel::fromBin(const unsigned char* data, uint32_t length)
{
    if (data == nullptr)
        refuse();
    // The 21-byte header is checked at once; the name and every later field are checked as they
    // are read.
    zusl::needBytes(length, 0, kHeaderLength);
    const uint8_t valid = data[0];
    if (valid > 1)
        refuse();
    Reader in{data, length, 1};
    // A default-named temporary receives everything, and the name read from the form replaces it.
    SvmModel m;
    m.mFeatureCount = in.i32();
    m.mModel.param.nr_weight = in.i32();
    m.mModel.param.probability = in.i32();
    m.mModel.nr_class = in.i32();
    m.mModel.l = in.i32();
    in.pos += zusl::readPart(m.mName, data, length, in.pos);

    // Every count against the bytes left, in 64 bits, before any allocation.
    uint64_t left = length - in.pos;
    // need subtracts count * size from the bytes left after the name and refuses when that would
    // go below zero. Testing with a division keeps the check free of overflow. Example: with 100
    // bytes left and size 12, a count of 9 exceeds 100 / 12 = 8 and is refused, while a count of 8
    // leaves 4.
    auto need = [&left](uint64_t count, uint64_t size) {
        if (size != 0 && count > left / size)
            refuse();
        left -= count * size;
    };
    const uint64_t l = positive(m.mModel.l);
    const uint64_t rowNodes = positive(static_cast<int64_t>(m.mFeatureCount) + 1);
    const uint64_t pairs = pairCount(m.mModel.nr_class);
    need(positive(m.mFeatureCount), 12);
    need(1, kParameterLength);
    if (m.mModel.param.nr_weight != 0)
        need(1, kWeightLength);
    need(1, kTailParameterLength);
    // A feature count of -1 or below gives no row nodes, and so no support-vector bytes are
    // counted.
    if (rowNodes != 0)
        need(l, 12 * rowNodes);
    // L coefficients for each of the K - 1 rows. Both factors stay below 2^31, so the product fits
    // in 64 bits.
    need(l * positive(static_cast<int64_t>(m.mModel.nr_class) - 1), 8);
    need(pairs, 8);
    if (m.mModel.param.probability != 0)
        need(pairs, 16);
    // Each class has one i32 label and one i32 support-vector count, 8 bytes per class.
    need(positive(m.mModel.nr_class), 8);
    need(1, 4);

    if (valid == 0) {
        // Nothing of a form without data is kept: step over its fields
        // without allocating (its counts need not describe a machine).
        SvmModel empty(m.mName);
        swapWith(empty);
        // Returns the bytes that the counted fields span: the header and name plus everything need
        // subtracted.
        return length - static_cast<uint32_t>(left);
    }
    if (m.mFeatureCount < 1 || m.mFeatureCount > kMaxFeatureId || m.mModel.nr_class != 2 || m.mModel.l < 1 ||
        m.mModel.param.probability != 1)
        refuse();

    // Content is checked only after every count has been shown to fit, so initModel never
    // allocates more than the form can fill.
    m.initModel();
    svm_parameter& p = m.mModel.param;
    for (svm_range& r : m.mRanges) {
        r.id = in.i32();
        r.min = in.i32();
        r.max = in.i32();
    }
    p.svm_type = in.i32();
    p.kernel_type = in.i32();
    p.degree = in.i32();
    p.gamma = in.f64();
    p.coef0 = in.f64();
    p.cache_size = in.f64();
    p.eps = in.f64();
    p.C = in.f64();
    if (p.nr_weight != 0) {
        for (int& label : m.mWeightLabel)
            label = in.i32();
        for (double& weight : m.mWeight)
            weight = in.f64();
    }
    p.nu = in.f64();
    p.p = in.f64();
    p.shrinking = in.i32();
    for (svm_node& node : m.mNodes) {
        node.index = in.i32();
        node.value = in.f64();
    }
    for (double& v : m.mCoef)
        v = in.f64();
    for (double& v : m.mRho)
        v = in.f64();
    for (double& v : m.mProbA)
        v = in.f64();
    for (double& v : m.mProbB)
        v = in.f64();
    for (int& v : m.mLabel)
        v = in.i32();
    for (int& v : m.mSVCount)
        v = in.i32();
    m.mModel.free_sv = in.i32();

    // A machine LIBSVM can run without reading outside its arrays.
    if (p.svm_type != C_SVC && p.svm_type != NU_SVC)
        refuse();
    if (p.kernel_type < LINEAR || p.kernel_type > SIGMOID)
        refuse();
    for (const svm_range& r : m.mRanges)
        if (r.id < 1 || r.id > kMaxFeatureId)
            refuse();
    const double scalars[] = {p.gamma, p.coef0, p.cache_size, p.eps, p.C, p.nu, p.p};
    for (double v : scalars)
        if (!std::isfinite(v))
            refuse();
    if (!finite(m.mWeight) || !finite(m.mCoef) || !finite(m.mRho) || !finite(m.mProbA) || !finite(m.mProbB))
        refuse();
    // Example: per-class counts 4 and 6 pass for L = 10, while 4 and 5 are refused. The total is
    // 64-bit, so adding large counts cannot overflow.
    int64_t total = 0;
    for (int count : m.mSVCount) {
        if (count < 0)
            refuse();
        total += count;
    }
    if (total != m.mModel.l)
        refuse();
    const size_t F = static_cast<size_t>(m.mFeatureCount);
    // In each row, the first F indices must rise strictly from above 0. With F = 3, the indices 1,
    // 2, 5 followed by -1 pass, while 1, 1, 2 or 0, 1, 2 are refused.
    for (const svm_node* row : m.mRows) {
        int previous = 0;
        for (size_t j = 0; j < F; ++j) {
            if (row[j].index <= previous || !std::isfinite(row[j].value))
                refuse();
            previous = row[j].index;
        }
        if (row[F].index != -1 || !std::isfinite(row[F].value))
            refuse();
    }
    // LIBSVM's own check that the machine carries the probability data its type uses.
    if (svm_check_probability_model(&m.mModel) == 0)
        refuse();
    // valid is set only once every check has passed on the temporary, and only then is the
    // temporary swapped in.
    m.mValid = true;
    swapWith(m);
    // Returns the bytes read, ending just after the free flag.
    return in.pos;
}
