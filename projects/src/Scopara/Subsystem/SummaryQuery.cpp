/*
 * Implements a record with no content: copies and assignment carry nothing, and the binary form is
 * zero bytes both ways (fromBin consumes none). The XML form is a self-closing element named by
 * the tag.
 */
#include "SummaryQuery.h"

#include "zusl_TypeIds.h"
#include "zuxml_DomIterator.h"

SummaryQuery::SummaryQuery() {}

SummaryQuery::SummaryQuery(const SummaryQuery&) : zusl::Serializable() {}

SummaryQuery& SummaryQuery::operator=(const SummaryQuery&) { return *this; }

SummaryQuery::~SummaryQuery() {}

uint32_t SummaryQuery::getTypeId() const { return zusl::TypeIds::SummaryQuery; }

std::string SummaryQuery::getTypeName() const { return "SummaryQuery"; }

std::string SummaryQuery::toXML() const { return toXML("SummaryQuery"); }

std::string SummaryQuery::toXML(const char* tag) const
{
    if (tag == nullptr)
        return std::string();
    return std::string("<") + tag + "/>";
}

bool SummaryQuery::fromXML(const char* xml)
{
    // Succeeds when the text parses to at least one node; nothing is read from it.
    return xml != nullptr && !zuxml::DomIterator::parse(zutl::String(xml)).atEnd();
}

uint32_t SummaryQuery::getBinLength() const { return 0; }

uint32_t SummaryQuery::toBin(unsigned char*) const { return 0; }

uint32_t SummaryQuery::fromBin(const unsigned char*, uint32_t) { return 0; }
