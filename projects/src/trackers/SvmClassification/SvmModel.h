// SvmModel: this system's own serialisable copy of one trained two-class
// LIBSVM machine (type id 30, "SvmModel") with the feature ranges that scale
// its inputs and a name. It is what a sub-classifier predicts with, and its
// binary form is what travels inside a ClassificationModel record, so inside
// every model file.
//
// Ownership: every array of the machine lives in vectors of this object; the
// svm_model record only points into them (relinked after every copy), so the
// record must never reach LIBSVM's free routines. Copies are deep; a model
// without data has every count 0 and no arrays.
//
// Binary form (little-endian, packed): u8 valid; i32 feature count F, weight
// count W, probability flag P, class count K, support-vector count L; the
// name (zutl::String form); F ranges (i32 id, min, max); i32 machine type,
// kernel type, degree; f64 gamma, coef0, cache size, eps, C; when W != 0 two
// i32 weight labels and two f64 weights; f64 nu, p; i32 shrinking; L support
// vectors of F + 1 nodes (i32 index, f64 value); K - 1 rows of L f64
// coefficients; K(K-1)/2 f64 rho; when P, as many f64 probA and probB; K i32
// labels; K i32 support-vector counts; i32 free flag.
//
// Model files come from outside, so fromBin checks every count in 64 bits
// against the bytes left before it allocates, and refuses (raising
// "zusl::Serializable::fromBin() - Failed!", the model unchanged) a form
// holding data unless: 1 <= F <= 61 with every range id in 1..61; K = 2;
// L >= 1 and the per-class counts (each >= 0) add up to L; machine type
// C-SVC or nu-SVC; kernel linear, polynomial, RBF or sigmoid; P = 1 with
// probA and probB; every double finite; every support vector's indices
// ascending and >= 1, ended by index -1. A form whose valid byte is 0 is
// read within its bytes and leaves a model without data; a valid byte
// other than 0 or 1 is refused.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <libsvm/svm.h>

#include "zusl_Serializable.h"
#include "zutl_String.h"

// The value range of one input feature.
struct svm_range {
    int32_t id;
    int32_t min;
    int32_t max;
};

class SvmModel : public zusl::Serializable {
public:
    // The largest feature id of a feature record.
    static const int32_t kMaxFeatureId = 61;

    // That name, no ranges, no data.
    explicit SvmModel(const zutl::String& name = zutl::String());
    // A model without data on which SetModel is applied.
    SvmModel(const svm_model& source, const std::vector<svm_range>& ranges, const zutl::String& name);
    // Deep copies; they relink the machine record to this object's arrays.
    SvmModel(const SvmModel& other);
    SvmModel& operator=(const SvmModel& other);
    ~SvmModel() override;

    uint32_t getTypeId() const override;
    std::string getTypeName() const override;
    // No XML form: an empty text.
    std::string toXML() const override;
    std::string toXML(const char* tag) const override;
    // Always false, nothing changed.
    bool fromXML(const char* xml) override;
    uint32_t getBinLength() const override;
    uint32_t toBin(unsigned char* out) const override;
    uint32_t fromBin(const unsigned char* data, uint32_t length) override;

    // Copies a machine made by svm_train (each support vector F + 1 nodes,
    // F the number of ranges) with the ranges and the name; the source stays
    // the caller's. Answers true.
    bool SetModel(const svm_model& source, const std::vector<svm_range>& ranges, const zutl::String& name);
    // Allocates zeroed arrays for the present counts; does not set valid.
    bool initModel();
    // Releases the arrays and zeroes every count; false when there was no data.
    bool deInitModel();

    bool isValid() const { return mValid; }
    const zutl::String& getName() const { return mName; }
    int32_t getFeatureCount() const { return mFeatureCount; }
    const std::vector<svm_range>& getFeatureRanges() const { return mRanges; }
    // The machine, for LIBSVM's prediction; meaningful while valid.
    const svm_model& getMachine() const { return mModel; }

private:
    // Points the machine record at the arrays (none for empty arrays).
    void relink();
    // Sizes every array from the counts in mModel and mFeatureCount.
    void allocate();
    void swapWith(SvmModel& other);

    zutl::String mName;
    int32_t mFeatureCount;
    std::vector<svm_range> mRanges;
    svm_model mModel;
    bool mValid;

    std::vector<svm_node> mNodes;    // L rows of F + 1 nodes
    std::vector<svm_node*> mRows;    // L row pointers
    std::vector<double> mCoef;       // K - 1 rows of L values
    std::vector<double*> mCoefRows;  // K - 1 row pointers
    std::vector<double> mRho;
    std::vector<double> mProbA;
    std::vector<double> mProbB;
    std::vector<int> mLabel;
    std::vector<int> mSVCount;
    std::vector<int> mWeightLabel;
    std::vector<double> mWeight;
};
