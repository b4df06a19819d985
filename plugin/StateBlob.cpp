#include "StateBlob.h"

#include <cstdint>

namespace StateBlob
{
namespace
{
constexpr int maxDepth = 64; // trees and nested arrays; real states are two levels deep

// Value markers of JUCE's var stream format.
enum Marker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

class Walker
{
public:
    Walker (const std::uint8_t* start, const std::uint8_t* end) : p (start), limit (end) {}

    const std::uint8_t* position() const { return p; }

    bool tree (int depth)
    {
        if (depth > maxDepth || ! nonEmptyString())
            return false;

        int numProperties = 0;
        if (! count (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! nonEmptyString() || ! value (depth))
                return false;

        int numChildren = 0;
        if (! count (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

    // The string at the current position, which is then passed.
    bool name (juce::String& result)
    {
        const auto* start = p;
        if (! nonEmptyString())
            return false;

        result = juce::String::fromUTF8 (reinterpret_cast<const char*> (start), static_cast<int> (p - start - 1));
        return true;
    }

    // A count of items that each take at least one byte: never more than the bytes left.
    bool count (int& result)
    {
        return compressedInt (result) && result >= 0 && static_cast<size_t> (result) <= remaining();
    }

    // The value at the current position, read by JUCE from exactly its own bytes.
    bool readValue (juce::var& result)
    {
        const auto* start = p;
        if (! value (0))
            return false;

        juce::MemoryInputStream stream (start, static_cast<size_t> (p - start), false);
        result = juce::var::readFromStream (stream);
        return true;
    }

    bool value (int depth)
    {
        int numBytes = 0;
        if (! compressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true; // an empty var

        if (static_cast<size_t> (numBytes) > remaining())
            return false;

        const auto* end = p + numBytes;
        const auto marker = *p++;
        const auto payload = static_cast<size_t> (numBytes - 1);

        switch (marker)
        {
            case intMarker:       return payload == 4 && skip (payload);
            case doubleMarker:
            case int64Marker:     return payload == 8 && skip (payload);
            case boolTrueMarker:
            case boolFalseMarker:
            case undefinedMarker: return payload == 0;
            case stringMarker:    return skip (payload);
            // An empty block holds no data pointer, and JUCE compares two of them with
            // memcmp (nullptr, nullptr, 0) when a tree sets the same property twice. This
            // plug-in never writes binary values, so an empty one is refused.
            case binaryMarker:    return payload > 0 && skip (payload);
            case arrayMarker:
            {
                if (depth > maxDepth)
                    return false;

                Walker inner (p, end);
                int numElements = 0;
                if (! inner.count (numElements))
                    return false;

                for (int i = 0; i < numElements; ++i)
                    if (! inner.value (depth + 1))
                        return false;

                // JUCE reads the elements from the stream itself: they must fill the value exactly.
                if (inner.p != end)
                    return false;

                p = end;
                return true;
            }
            default:              return skip (payload);
        }
    }

private:
    size_t remaining() const { return static_cast<size_t> (limit - p); }

    bool nonEmptyString()
    {
        const auto* start = p;
        while (p < limit && *p != 0)
            ++p;

        if (p == limit || p == start)
            return false;

        ++p; // the terminator
        return true;
    }

    bool compressedInt (int& result)
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = *p++;
        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);
        if (numBytes > 4 || remaining() < numBytes)
            return false;

        std::uint32_t magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (p[i]) << (8 * i);
        p += numBytes;

        if (magnitude > 0x7fffffffu)
            return false;

        result = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    bool skip (size_t bytes)
    {
        if (bytes > remaining())
            return false;

        p += bytes;
        return true;
    }

    const std::uint8_t* p;
    const std::uint8_t* limit;
};
} // namespace

bool isWellFormed (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    return Walker (bytes, bytes + size).tree (0);
}

juce::ValueTree read (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0 || ! isWellFormed (data, static_cast<size_t> (sizeInBytes)))
        return {};

    juce::MemoryInputStream stream (data, static_cast<size_t> (sizeInBytes), false);
    return juce::ValueTree::readFromStream (stream);
}

// JUCE's own reader looks up every property it adds among those already read, which takes
// time quadratic in their number; this one keeps only the few it needs as it walks.
juce::ValueTree readParameters (const void* data, int sizeInBytes, const juce::Identifier& rootType,
                                const juce::StringArray& rootProperties, const juce::StringArray& parameterIds)
{
    if (sizeInBytes <= 0 || sizeInBytes > maxStateBytes || ! isWellFormed (data, static_cast<size_t> (sizeInBytes)))
        return {};

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    Walker walker (bytes, bytes + sizeInBytes);
    juce::ValueTree result (rootType);
    juce::String name;
    juce::var value;

    int numProperties = 0;
    if (! walker.name (name) || ! walker.count (numProperties))
        return {};

    for (int i = 0; i < numProperties; ++i)
    {
        if (! walker.name (name))
            return {};

        const auto wanted = rootProperties.contains (name);
        if (! (wanted ? walker.readValue (value) : walker.value (0)))
            return {};

        if (wanted)
            result.setProperty (name, value, nullptr);
    }

    int numChildren = 0;
    if (! walker.count (numChildren))
        return {};

    juce::String type;
    for (int i = 0; i < numChildren; ++i)
    {
        juce::var id, childValue;
        bool hasValue = false;
        if (! walker.name (type) || ! walker.count (numProperties))
            return {};

        for (int k = 0; k < numProperties; ++k)
        {
            if (! walker.name (name))
                return {};

            const auto isId = name == "id";
            const auto isValue = name == "value";
            if (! (isId ? walker.readValue (id) : isValue ? walker.readValue (childValue) : walker.value (0)))
                return {};

            hasValue = hasValue || isValue;
        }

        int numGrandChildren = 0;
        if (! walker.count (numGrandChildren))
            return {};

        for (int k = 0; k < numGrandChildren; ++k)
            if (! walker.tree (1))
                return {};

        if (type != "PARAM" || ! id.isString() || ! parameterIds.contains (id.toString()))
            continue;

        auto param = result.getChildWithProperty ("id", id);
        if (! param.isValid())
        {
            param = juce::ValueTree ("PARAM");
            param.setProperty ("id", id, nullptr);
            result.appendChild (param, nullptr);
        }

        if (hasValue)
            param.setProperty ("value", childValue, nullptr);
    }

    return result;
}
} // namespace StateBlob
