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

    // A count of items that each take at least one byte: never more than the bytes left.
    bool count (int& result)
    {
        return compressedInt (result) && result >= 0 && static_cast<size_t> (result) <= remaining();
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
            case stringMarker:
            case binaryMarker:    return skip (payload);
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
} // namespace StateBlob
