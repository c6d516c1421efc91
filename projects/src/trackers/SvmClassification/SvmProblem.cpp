/*
 * Holds a LIBSVM training problem in vectors owned by this object, with the svm_problem record
 * pointing into them. init sizes the label, node and row arrays from mProblem.l and mFeatureCount,
 * then relinks. insertElement fills rows by index, and copying rebuilds the row pointers against
 * the copy's own node buffer.
 */
#include "SvmProblem.h"

#include <cmath>
#include <utility>

SvmProblem::SvmProblem(const zutl::String& name) : mProblem(), mFeatureCount(0), mName(name) {}

SvmProblem::SvmProblem(int32_t rows, int32_t featureCount) : mProblem(), mFeatureCount(featureCount)
{
    mProblem.l = rows;
    init();
}

SvmProblem::SvmProblem(const SvmProblem& other)
    : mProblem(other.mProblem),
      mFeatureCount(other.mFeatureCount),
      mName(other.mName),
      mLabels(other.mLabels),
      mNodes(other.mNodes),
      mRows(other.mRows.size())
{
    // mRows was sized but not copied, so relink points each row into this object's mNodes instead
    // of other's.
    relink();
}

SvmProblem& SvmProblem::operator=(const SvmProblem& other)
{
    if (this != &other) {
        SvmProblem copy(other);
        std::swap(mProblem, copy.mProblem);
        std::swap(mFeatureCount, copy.mFeatureCount);
        mName.swap(copy.mName);
        mLabels.swap(copy.mLabels);
        mNodes.swap(copy.mNodes);
        mRows.swap(copy.mRows);
    }
    return *this;
}

SvmProblem::~SvmProblem() {}

void SvmProblem::init()
{
    const size_t rows = mProblem.l > 0 ? static_cast<size_t>(mProblem.l) : 0;
    // A negative feature count still gives one node per row, which is the slot for the terminator.
    const size_t rowNodes = mFeatureCount >= 0 ? static_cast<size_t>(mFeatureCount) + 1 : 1;
    mLabels.assign(rows, 0.0);
    mNodes.assign(rows * rowNodes, svm_node{0, 0.0});
    mRows.assign(rows, nullptr);
    relink();
}

void SvmProblem::clear()
{
    // Swapping with empty vectors releases the buffers, which clear() on the vectors would keep.
    std::vector<double>().swap(mLabels);
    std::vector<svm_node>().swap(mNodes);
    std::vector<svm_node*>().swap(mRows);
    relink();
}

void SvmProblem::relink()
{
    // The row width is recovered as node count over row count; for example, 40 nodes over 10 rows
    // gives 4.
    const size_t rowNodes = mRows.empty() ? 0 : mNodes.size() / mRows.size();
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i] = &mNodes[i * rowNodes];
    mProblem.y = mLabels.empty() ? nullptr : mLabels.data();
    mProblem.x = mRows.empty() ? nullptr : mRows.data();
}

bool SvmProblem::insertElement(const std::vector<svm_node>& nodes, int32_t index, int32_t label)
{
    // After clear, mRows is empty, so every index falls outside it and nothing is written.
    if (index < 0 || static_cast<size_t>(index) >= mRows.size())
        return true;
    mLabels[static_cast<size_t>(index)] = static_cast<double>(label);
    const size_t rowNodes = mNodes.size() / mRows.size();
    // Nodes beyond the row width are dropped, and a shorter vector leaves the rest of the row as
    // it was.
    const size_t n = nodes.size() < rowNodes ? nodes.size() : rowNodes;
    for (size_t j = 0; j < n; ++j)
        mRows[static_cast<size_t>(index)][j] = nodes[j];
    return true;
}

int32_t SvmProblem::getNumPositives() const
{
    int32_t n = 0;
    for (double y : mLabels)
        if (std::fabs(y - 1.0) <= 0.001)
            ++n;
    return n;
}

int32_t SvmProblem::getNumNegatives() const
{
    int32_t n = 0;
    for (double y : mLabels)
        if (std::fabs(y + 1.0) <= 0.001)
            ++n;
    return n;
}
