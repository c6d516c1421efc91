// zuml::RunningAvg<T>: an exponentially weighted running average (instance
// in use: float). A new sample s gives value = s * newWeight + value *
// oldWeight, formed in T's precision; the owner sets the value itself for
// the first sample. The value starts at 0. A value type; one thread at a time.
#pragma once

namespace zuml {

template <class T>
class RunningAvg {
public:
    RunningAvg(T newWeight, T oldWeight) : mValue(T(0)), mNewWeight(newWeight), mOldWeight(oldWeight) {}
    virtual ~RunningAvg() {}

    void update(T sample) { mValue = sample * mNewWeight + mValue * mOldWeight; }
    void setValue(T value) { mValue = value; }
    T getValue() const { return mValue; }
    T getNewWeight() const { return mNewWeight; }
    T getOldWeight() const { return mOldWeight; }

private:
    T mValue;
    T mNewWeight;
    T mOldWeight;
};

}  // namespace zuml
