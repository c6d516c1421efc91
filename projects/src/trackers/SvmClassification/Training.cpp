/*
 * Gives default behaviour for the Training plug-in interface: both train calls return false,
 * retrain returns an empty model, and the DTD is empty. Progress reports go to an optional
 * listener held in a vault and guarded by a time-out.
 */
#include "Training.h"

namespace {
const unsigned int kListenerTimeoutMs = 15000;
}

Training::Listener::~Listener() {}

Training::~Training() {}

bool Training::supports(const char* iid, zupl::Plugin** out)
{
    // Either identifier hands back this object, and out is written only on a match.
    if (!zupl::isInterface(iid, kInterfaceId) && !zupl::isInterface(iid, zupl::Schemes::kInterfaceId))
        return false;
    *out = this;
    return true;
}

void Training::getSchemes(zusl::StringMap<zutl::Integer>& schemes) const
{
    schemes[getTrainingType()] = zutl::Integer(1);
}

zutl::String Training::getTrainingDTD() const { return zutl::String(); }

bool Training::train(const zutl::String&, zusl::List<ClassificationModel>&) { return false; }

bool Training::train(const zusl::List<TrainingData>&, zusl::List<ClassificationModel>&) { return false; }

ClassificationModel Training::retrain(const ClassificationModel&, const zusl::List<TrainingData>&)
{
    return ClassificationModel(zutl::String());
}

void Training::reportTrainingProgress(const zutl::String& text, float fraction, uint32_t step, uint32_t steps)
{
    // A report is dropped when the lock is not had within the time-out, and also when no listener
    // is set.
    zust::VaultSafePointer<Listener*> listener = mListener.getWritePtr(kListenerTimeoutMs);
    if (listener && *listener != nullptr)
        (*listener)->onTrainingProgress(text, fraction, step, steps);
}

bool Training::setTrainingListener(Listener* listener) { return mListener.assign(listener, kListenerTimeoutMs); }
