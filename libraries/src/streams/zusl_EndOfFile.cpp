/*
 * Implements the end-of-conversation record, which has no payload: every binary call writes and
 * consumes zero bytes, so a stream carries only its 8-byte header, and its XML form is a
 * self-closing element named by the tag.
 */
#include "zusl_EndOfFile.h"

#include "zusl_TypeIds.h"

namespace zusl {

EndOfFile::~EndOfFile() = default;

uint32_t EndOfFile::getTypeId() const { return TypeIds::EndOfFile; }

std::string EndOfFile::getTypeName() const { return "zusl_EndOfFile"; }

std::string EndOfFile::toXML() const { return toXML(getTypeName().c_str()); }

std::string EndOfFile::toXML(const char* tag) const
{
    if (!tag)
        return std::string();
    return std::string("<") + tag + "/>";
}

bool EndOfFile::fromXML(const char*) { return true; }

uint32_t EndOfFile::getBinLength() const { return 0; }

uint32_t EndOfFile::toBin(unsigned char*) const { return 0; }

uint32_t EndOfFile::fromBin(const unsigned char*, uint32_t) { return 0; }

}  // namespace zusl
