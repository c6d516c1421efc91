// SvmProblem: the training problem of one sub-classifier: LIBSVM's row count,
// one label per row and one row of F + 1 nodes per row (F features, then the
// index -1 terminator), with the feature count and a name (empty here).
//
// The problem owns its label array and its rows (vectors of this object that
// the svm_problem record points into, relinked after every copy). Rows are
// allocated once when the problem is made and filled by index, so inserting
// a row allocates nothing. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include <libsvm/svm.h>

#include "zutl_String.h"

class SvmProblem {
public:
    // No rows, feature count 0.
    explicit SvmProblem(const zutl::String& name = zutl::String());
    // rows labels and rows of featureCount + 1 zeroed nodes (none for a row
    // count of 0 or below).
    SvmProblem(int32_t rows, int32_t featureCount);
    SvmProblem(const SvmProblem& other);
    SvmProblem& operator=(const SvmProblem& other);
    virtual ~SvmProblem();

    // Row index gets the label and the first F + 1 nodes of the vector (as
    // many as it has); an index outside the rows changes nothing. True.
    bool insertElement(const std::vector<svm_node>& nodes, int32_t index, int32_t label);
    // Rows whose label lies within 0.001 of +1 / of -1.
    int32_t getNumPositives() const;
    int32_t getNumNegatives() const;
    // Allocates the arrays for the present row and feature counts.
    void init();
    // Releases the arrays; the row count stays.
    void clear();

    const svm_problem& getProblem() const { return mProblem; }
    int32_t getFeatureCount() const { return mFeatureCount; }
    const zutl::String& getName() const { return mName; }

private:
    void relink();

    svm_problem mProblem;
    int32_t mFeatureCount;
    zutl::String mName;
    std::vector<double> mLabels;
    std::vector<svm_node> mNodes;
    std::vector<svm_node*> mRows;
};
