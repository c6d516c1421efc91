/*
 * Builds and encodes the protocol's command message. Constructors set up each member, always with
 * a new argument stream and a 15000 ms time-out, while the copy constructor goes through
 * operator=, so the copies share one argument stream. The sub-type field holds the visible
 * sub-type in its low byte and the audit flag in bit 8, and the accessors mask them apart.
 * getBinLength, toBin and fromBin all handle the members in one fixed order (UUID, URL, type,
 * sub-type, arguments, time-out), so the three must change together.
 */
#include "zusl_Command.h"

#include "zusl_BinReader.h"
#include "zusl_TypeIds.h"
#include "zutl_Exception.h"

namespace zusl {

namespace {

const char* const kPath = "../../../../../libraries/src/streams/zusl_Command";
const char* const kClass = "zusl::Command";
const char* const kNoStream = "Object stream cannot be NULL.";
const int64_t kDefaultTimeoutMs = 15000;
// The audit bit sits above the sub-type byte: sub-type 3 with audit on is stored as 0x103 = 259
// and still reads back as 3.
const int32_t kAuditBit = 0x100;

}  // namespace

// Type and sub-type start at -1, so toBin refuses this command until both are set to values of 0
// or more.
Command::Command()
    : mCommandType(-1), mArgs(new MemIOStream(0)), mSubType(-1), mUUID(false), mTimeout(kDefaultTimeoutMs)
{
}

Command::Command(const zutl::String& url, unsigned int type, unsigned int subType)
    : mCommandType(static_cast<int32_t>(type)),
      mURL(url),
      mArgs(new MemIOStream(0)),
      mSubType(static_cast<int32_t>(subType)),
      mUUID(true, false),
      mTimeout(kDefaultTimeoutMs)
{
}

Command::Command(const zutl::UUID& id, const zutl::String& url, unsigned int type, unsigned int subType)
    : mCommandType(static_cast<int32_t>(type)),
      mURL(url),
      mArgs(new MemIOStream(0)),
      mSubType(static_cast<int32_t>(subType)),
      mUUID(id),
      mTimeout(kDefaultTimeoutMs)
{
}

// The members get placeholder values first; operator= then overwrites every one, and the argument
// stream pointer ends up shared with other.
Command::Command(const Command& other)
    : Serializable(), mCommandType(0), mSubType(0), mUUID(false), mTimeout(static_cast<int64_t>(0))
{
    *this = other;
}

Command& Command::operator=(const Command& other)
{
    // Self-assignment keeps the argument stream.
    if (this == &other)
        return *this;
    mURL = other.mURL;
    mCommandType = other.mCommandType;
    mSubType = other.mSubType;
    mUUID = other.mUUID;
    mTimeout = other.mTimeout;
    // Copies the smart pointer, not the stream, so both commands read and write the same argument
    // records.
    mArgs = other.mArgs;
    return *this;
}

Command::~Command() {}

// Keeps only the low 8 bits: a field of 0x103 gives 3, and the default -1 gives 0xFF = 255.
unsigned int Command::getCommandSubType() const { return static_cast<uint32_t>(mSubType.getValue()) & 0xFFu; }

bool Command::getAudit() const { return (mSubType.getValue() & kAuditBit) != 0; }

void Command::setAudit(bool audit)
{
    // Only bit 8 changes. On a default command (-1) setting audit leaves -1, and clearing it gives
    // -257.
    if (audit)
        mSubType = mSubType.getValue() | kAuditBit;
    else
        mSubType = mSubType.getValue() & ~kAuditBit;
}

bool Command::setURL(const zutl::url& address)
{
    // This is the same scheme test that toBin applies. On refusal mURL keeps its old value.
    if (address.scheme.empty())
        return false;
    mURL = zutl::String(address);
    return true;
}

zutl::String Command::getCommandName() const
{
    return zutl::String::fromFormat("zusl::Command(%d)", mCommandType.getValue());
}

zutl::String Command::getCommandSubName(uint32_t subType) const
{
    return zutl::String::fromFormat("Undefined(%d)", static_cast<int>(subType));
}

zutl::String Command::getCommandString() const
{
    // Joins the two virtual names, so a family that overrides either one changes this text: type
    // 7, sub-type 3 with no overrides gives "zusl::Command(7)::Undefined(3)".
    return getCommandName() + "::" + getCommandSubName(getCommandSubType());
}

zutl::String Command::getCommandDescription() const { return zutl::String(); }

void Command::getCommandAttributes(StringMap<zutl::String>&) const {}

uint32_t Command::getTypeId() const { return TypeIds::Command; }

std::string Command::getTypeName() const { return "zusl_Command"; }

std::string Command::toXML() const { return toXML(getTypeName().c_str()); }

std::string Command::toXML(const char*) const { ZU_THROW_LOCATED(kPath, 109, kClass, "toXML - Not Implemented."); }

bool Command::fromXML(const char*) { ZU_THROW_LOCATED(kPath, 118, kClass, "fromXML - Not Implemented."); }

uint32_t Command::getBinLength() const
{
    if (mArgs.isNull())
        ZU_THROW_LOCATED(kPath, 127, kClass, kNoStream);
    // Sums the parts in the order toBin writes them; the argument stream adds 4 plus its unread
    // bytes.
    return mUUID.getBinLength() + mURL.getBinLength() + mCommandType.getBinLength() + mSubType.getBinLength() +
           mArgs->getBinLength() + mTimeout.getBinLength();
}

uint32_t Command::toBin(unsigned char* out) const
{
    if (mArgs.isNull())
        ZU_THROW_LOCATED(kPath, 145, kClass, kNoStream);
    // Every check runs before any byte is written, so a refused command leaves out untouched.
    if (!mUUID.isValid())
        ZU_THROW_LOCATED(kPath, 146, kClass, "Invalid Command ID");
    if (zutl::url(mURL).scheme.empty())
        ZU_THROW_LOCATED(kPath, 147, kClass, "Invalid URL");
    if (mCommandType.getValue() < 0)
        ZU_THROW_LOCATED(kPath, 148, kClass, "Invalid Command Type");
    if (mSubType.getValue() < 0)
        ZU_THROW_LOCATED(kPath, 149, kClass, "Invalid Command SubType");
    // Each toBin answers the bytes it wrote, so n is both the next offset and the result; out must
    // hold getBinLength() bytes.
    uint32_t n = mUUID.toBin(out);
    n += mURL.toBin(out + n);
    n += mCommandType.toBin(out + n);
    n += mSubType.toBin(out + n);
    n += mArgs->toBin(out + n);
    n += mTimeout.toBin(out + n);
    return n;
}

uint32_t Command::fromBin(const unsigned char* data, uint32_t length)
{
    if (mArgs.isNull())
        ZU_THROW_LOCATED(kPath, 168, kClass, kNoStream);
    // Into fresh members first: a broken form changes nothing.
    zutl::UUID id;
    zutl::String url;
    zutl::Integer type, subType;
    MemIOStream args(0);
    zutl::ElapsedTime timeout;
    // Each part is read at offset pos within the full length and answers the bytes it used, which
    // moves pos on to the next part.
    uint32_t pos = readPart(id, data, length, 0);
    pos += readPart(url, data, length, pos);
    pos += readPart(type, data, length, pos);
    pos += readPart(subType, data, length, pos);
    pos += readPart(args, data, length, pos);
    pos += readPart(timeout, data, length, pos);
    // Commit point: it is reached only when all six reads returned, so a failing read above leaves
    // every member as it was.
    mUUID = id;
    mURL = url;
    mCommandType = type;
    mSubType = subType;
    *mArgs = args;
    mTimeout = timeout;
    return pos;
}

}  // namespace zusl
