#pragma once

#include <QByteArrayView>

#include <cstdint>

// Piece sizes drawn from the input's own bytes: a new input is a new way to cut it.
class PieceSizes
{
public:
    // Sizes from 1 to largest; salt tells apart two series drawn from the same bytes.
    PieceSizes(QByteArrayView bytes, uint64_t salt, qsizetype largest) : state_(salt), largest_(largest)
    {
        for (const char c : bytes)
            state_ = (state_ ^ uint8_t(c)) * 0x100000001b3ULL;
        state_ |= 1;
    }
    qsizetype next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return 1 + qsizetype(state_ % uint64_t(largest_));
    }

private:
    uint64_t state_;
    qsizetype largest_;
};
